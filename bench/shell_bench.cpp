// Whole-program figures for the shell of a test build, each beside a bare
// WebKitGTK program measured in the same run on the same loopback pages: the
// round trip of a no-op command from a page, the shell's event round trip
// under load beside the same alone, the rise of the shell's peak memory
// while a page that no grant covers has a huge call refused, the time from
// process start to the first window and to the page on screen, and the idle
// memory of the whole process tree. Needs a desktop of its own; writes one JSON document.
//   tests/e2e/session bench_shell [OUTPUT.json]
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "e2e/platform_server.h"
#include "e2e/shell_process.h"
#include "private_session_main.h"
#include "process_memory.h"
#include "support/temporary_folder.h"
#include "window_watch.h"

namespace kovel::bench {
namespace {

using namespace std::chrono_literals;
using e2e::PlatformServer;
using e2e::ShellProcess;
using nlohmann::json;

constexpr int round_trip_runs = 3;
constexpr int startup_runs = 5;
constexpr auto idle_time = 3s;  // after the page has settled, before memory is read
constexpr auto window_timeout = 30s;
constexpr auto page_timeout = 30s;
constexpr auto round_trip_timeout = 180s;  // 21,000 calls and a 2 s pause

enum class Program { shell, bare };

std::string name_of(Program program) { return program == Program::shell ? "shell" : "bare"; }

std::string label_of(Program program, int run) { return fmt::format("{}-{}", name_of(program), run); }

std::string binary_of(Program program) { return program == Program::shell ? KOVEL_SHELL_BINARY : KOVEL_BARE_WEBVIEW; }

double milliseconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

json with_median(const std::vector<double>& values) { return {{"runs", values}, {"median", median(values)}}; }

struct StartupRun {
  double first_window_ms = 0;  // the shell's splash, the bare program's window
  double page_shown_ms = 0;    // the shell's main window, the bare program's page loaded
  std::vector<ProcessMemory> idle_memory;
};

class Bench {
 public:
  Bench(PlatformServer& server, WindowWatch& windows)
      : server_(server), windows_(windows), profile_("kovel-bench-profile-") {}

  // What the page measured over its sequential calls.
  Result<json> round_trip(Program program, int run) {
    const std::string label = label_of(program, run);
    const std::string channel = program == Program::shell ? "invoke" : "raw";
    auto process = launch(program, fmt::format("ipc.html?channel={}&run={}", channel, label));
    if (!process) return error(process.error());
    auto figures = server_.wait_for_result("ipc-" + label, round_trip_timeout);
    if (!figures) return error(label + ": the round-trip page posted nothing");
    if (figures->contains("error")) return error(label + ": " + figures->dump());
    return *figures;
  }

  // The shell's events sent back to the page, alone and under load.
  Result<json> event_round_trip(int run) {
    const std::string label = label_of(Program::shell, run);
    auto process = launch(Program::shell, "events.html?run=" + label);
    if (!process) return error(process.error());
    auto figures = server_.wait_for_result("events-" + label, round_trip_timeout);
    if (!figures) return error(label + ": the event page posted nothing");
    if (figures->contains("error")) return error(label + ": " + figures->dump());
    return *figures;
  }

  // A page that no grant covers makes one call of 400 MiB: the shell's peak
  // resident memory before it and once the call is refused.
  Result<json> refused_huge_call(int run) {
    const std::string label = label_of(Program::shell, run);
    auto process = launch(Program::shell, "huge-call.html?run=" + label);
    if (!process) return error(process.error());
    if (!server_.wait_for_result("huge-call-ready-" + label, page_timeout))
      return error(label + ": the foreign page never came");
    const long before = (*process)->peak_resident_kib();
    auto answer = server_.wait_for_result("huge-call-" + label, round_trip_timeout);
    if (!answer) return error(label + ": the huge call never answered");
    if (*answer != json{{"error", "the call's arguments exceed 67108864 bytes"}})
      return error(label + ": the huge call answered " + answer->dump());
    const long after = (*process)->peak_resident_kib();
    return json{{"before_mb", before * 1024 / 1e6}, {"peak_mb", after * 1024 / 1e6}};
  }

  Result<StartupRun> startup(Program program, int run) {
    const std::string label = label_of(program, run);
    const Clock::time_point started = Clock::now();
    auto process = launch(program, "startup.html?run=" + label);
    if (!process) return error(process.error());

    const auto first = windows_.wait_for_window(started, 0, 0, window_timeout);
    if (!first) return error(label + ": no window came up");
    if (first->pid == 0) return error(label + ": its window names no process");
    StartupRun figures;
    figures.first_window_ms = milliseconds_between(started, first->appeared);
    auto shown = program == Program::shell ? main_window_shown(*first) : page_loaded(**process);
    if (!shown) return error(label + ": " + shown.error());
    figures.page_shown_ms = milliseconds_between(started, *shown);

    if (!server_.wait_for_result("startup-" + label, page_timeout)) return error(label + ": the page never loaded");
    if (program == Program::shell) {
      static const std::regex splash_closed(R"(splash: closed after \d+ ms \(.*\))");
      if (!(*process)->wait_for_line(splash_closed, page_timeout)) return error(label + ": the splash stayed");
    }
    std::this_thread::sleep_for(idle_time);
    figures.idle_memory = process_tree_memory(first->pid);
    return figures;
  }

 private:
  // Each program in English, with the same web engine renderer (the shell
  // sets those two for itself) and web engine data kept apart from the
  // user's own.
  Result<std::unique_ptr<ShellProcess>> launch(Program program, const std::string& page) {
    if (profile_.path().empty()) return error("cannot make a temporary folder");
    e2e::EnvironmentChanges environment{{"LANG", "en_US.UTF-8"},
                                        {"LANGUAGE", std::nullopt},
                                        {"LC_ALL", std::nullopt},
                                        {"LC_MESSAGES", std::nullopt},
                                        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                                        {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
                                        {"XDG_DATA_HOME", (profile_.path() / "data").string()},
                                        {"XDG_CACHE_HOME", (profile_.path() / "cache").string()}};
    for (const auto& [name, value] : server_.shell_environment()) environment[name] = value;
    return ShellProcess::start(binary_of(program), {"https://web.kovel.test/" + page}, environment);
  }

  // The shell's second window, after its splash.
  Result<Clock::time_point> main_window_shown(const ManagedWindow& splash) {
    const auto main = windows_.wait_for_window(splash.appeared, splash.pid, 1, window_timeout);
    if (!main) return error("no main window came up");
    return main->appeared;
  }

  // The bare program stamps the line itself, on the clock steady_clock reads.
  static Result<Clock::time_point> page_loaded(ShellProcess& process) {
    static const std::regex loaded(R"(bare: page loaded at (\d+) ns)");
    const auto line = process.wait_for_line(loaded, page_timeout);
    if (!line) return error("the page never loaded");
    return Clock::time_point(std::chrono::nanoseconds(std::stoll((*line)[1])));
  }

  PlatformServer& server_;
  WindowWatch& windows_;
  const testing::TemporaryFolder profile_;
};

json memory_json(const std::vector<ProcessMemory>& processes) {
  json listed = json::array();
  for (const auto& process : processes) {
    listed.push_back({{"pid", process.pid}, {"name", process.name}, {"pss_kib", process.pss_kib}});
  }
  return listed;
}

// Each figure is the middle one of the runs'.
Result<json> measure_round_trips(Bench& bench) {
  std::map<Program, std::vector<json>> runs;
  for (int run = 0; run < round_trip_runs; ++run) {
    for (const Program program : {Program::shell, Program::bare}) {
      auto measured = bench.round_trip(program, run);
      if (!measured) return error(measured.error());
      runs[program].push_back(std::move(*measured));
    }
  }
  json figures;
  for (const auto& [program, measured] : runs) {
    std::vector<double> medians, p99s, batch_medians;
    for (const auto& run : measured) {
      medians.push_back(run.at("median_ms").get<double>());
      p99s.push_back(run.at("p99_ms").get<double>());
      batch_medians.push_back(run.at("batch_median_ms").get<double>());
    }
    figures[name_of(program)] = {{"runs", measured},
                                 {"median_ms", median(medians)},
                                 {"p99_ms", median(p99s)},
                                 {"batch_median_ms", median(batch_medians)}};
    if (measured.front().contains("window_read")) {
      std::vector<double> reads;
      for (const auto& run : measured) reads.push_back(run.at("window_read").at("median_ms").get<double>());
      figures[name_of(program)]["window_read_median_ms"] = median(reads);
    }
  }
  return figures;
}

// 10,000 event round trips under 10,000 calls in flight, beside the same
// round trips alone; the middle figure of the runs.
Result<json> measure_event_round_trips(Bench& bench) {
  std::vector<json> measured;
  std::vector<double> alone, under_load;
  for (int run = 0; run < round_trip_runs; ++run) {
    auto figures = bench.event_round_trip(run);
    if (!figures) return error(figures.error());
    alone.push_back(figures->at("alone_ms").get<double>());
    under_load.push_back(figures->at("under_load_ms").get<double>());
    measured.push_back(std::move(*figures));
  }
  return json{{"runs", measured}, {"alone_ms", median(alone)}, {"under_load_ms", median(under_load)}};
}

// The middle figures of the runs.
Result<json> measure_refused_huge_calls(Bench& bench) {
  std::vector<json> measured;
  std::vector<double> befores, rises;
  for (int run = 0; run < round_trip_runs; ++run) {
    auto figures = bench.refused_huge_call(run);
    if (!figures) return error(figures.error());
    befores.push_back(figures->at("before_mb").get<double>());
    rises.push_back(figures->at("peak_mb").get<double>() - befores.back());
    measured.push_back(std::move(*figures));
  }
  return json{{"runs", measured}, {"before_mb", median(befores)}, {"rise_mb", median(rises)}};
}

// {"startup": ..., "idle_memory": ...}
Result<json> measure_startups(Bench& bench) {
  std::map<Program, std::vector<StartupRun>> runs;
  for (int run = 0; run < startup_runs; ++run) {
    for (const Program program : {Program::shell, Program::bare}) {
      auto measured = bench.startup(program, run);
      if (!measured) return error(measured.error());
      runs[program].push_back(std::move(*measured));
    }
  }
  json figures;
  for (const auto& [program, measured] : runs) {
    std::vector<double> first_window, page_shown, idle_mib;
    for (const auto& run : measured) {
      first_window.push_back(run.first_window_ms);
      page_shown.push_back(run.page_shown_ms);
      idle_mib.push_back(static_cast<double>(total_pss_kib(run.idle_memory)) / 1024);
    }
    const std::string name = name_of(program);
    figures["startup"][name] = {{"first_window_ms", with_median(first_window)},
                                {"page_shown_ms", with_median(page_shown)}};
    figures["idle_memory"][name] = {{"pss_mib", with_median(idle_mib)},
                                    {"last_run_processes", memory_json(measured.back().idle_memory)}};
  }
  figures["idle_memory"]["idle_seconds"] = std::chrono::seconds(idle_time).count();
  return figures;
}

// The round trips first, which also bring both programs' files into the page
// cache; then the start-up runs. The two programs take turns, so that a
// passing load on the machine falls on both.
Result<json> measure_everything() {
  auto server = PlatformServer::start(KOVEL_BENCH_PAGES);
  if (!server) return error(server.error());
  auto windows = WindowWatch::start();
  if (!windows) return error(windows.error());
  Bench bench(**server, **windows);

  auto round_trips = measure_round_trips(bench);
  if (!round_trips) return error(round_trips.error());
  auto event_round_trips = measure_event_round_trips(bench);
  if (!event_round_trips) return error(event_round_trips.error());
  auto huge_calls = measure_refused_huge_calls(bench);
  if (!huge_calls) return error(huge_calls.error());
  auto figures = measure_startups(bench);
  if (!figures) return error(figures.error());
  (*figures)["round_trip"] = std::move(*round_trips);
  (*figures)["event_round_trip"] = std::move(*event_round_trips);
  (*figures)["refused_huge_call"] = std::move(*huge_calls);
  return figures;
}

}  // namespace
}  // namespace kovel::bench

int main(int argc, char** argv) {
  return kovel::bench::run_in_private_session(argc, argv, "bench_shell", kovel::bench::measure_everything);
}
