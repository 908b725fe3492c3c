// Terminal sessions in process: 64 MiB of output through "pty-data" beside
// a raw 16 KiB read loop on a pseudo terminal (plain text, text with colour
// escapes, Persian and CJK text); the echo of one typed byte by a raw-mode
// cat (median and p99) beside a raw write, poll and read and beside a no-op
// command's round trip; spawn to the first output byte beside a raw open and
// start; the memory that `yes` costs while the page is slow to take events.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/pseudo_terminal.h"
#include "shell/shell.h"
#include "support/temporary_folder.h"
#include "support/test_backend.h"
#include "terminal/pty_session.h"
#include "terminal_text.h"

// POSIX leaves this declaration to the program. command() copies the list, so children start with
// this process's environment.
extern char** environ;

namespace {

using namespace kovel;
using namespace std::chrono_literals;

using bench::Text;
using bench::text_size;

// A file of the kind's text, made once per kind.
const std::string& text_file(Text kind) {
  static testing::TemporaryFolder folder("kovel-bench-terminal-");
  // One path for each kind, indexed by the enum's value, so the values must run from 0 without
  // gaps. An empty string means that the file is not written yet.
  static std::string files[std::size(bench::text_kinds)];
  std::string& file = files[static_cast<int>(kind)];
  if (file.empty()) {
    file = (folder.path() / bench::name_of(kind)).string();
    bench::write_text(file, kind);
  }
  return file;
}

platform::TerminalCommand command(std::vector<std::string> arguments) {
  std::vector<std::string> environment;
  // The list ends with a null pointer, not with a count.
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  // Braced initialisers are evaluated from left to right, so front() is copied before arguments is
  // moved away. The list must hold at least the program's path.
  return {arguments.front(), std::move(arguments), std::move(environment), "/"};
}

// The test backend with one window whose page every event may reach.
std::shared_ptr<testing::TestBackend> page_backend() {
  auto backend = std::make_shared<testing::TestBackend>();
  shell::WindowSpec window;
  window.label = "main";
  window.address = "https://web.kovel.ir/app/terminal";
  (void)backend->create_window(window);
  return backend;
}

terminal::OutputTarget every_page(const std::shared_ptr<testing::TestBackend>& backend) {
  // The filter accepts every event for every origin, so no output is held back by access rules and
  // the figures show delivery alone.
  return {shell::AppHandle(backend), [](std::string_view, const config::CallOrigin&) { return true; }};
}

void wait_for(const testing::TestBackend& backend, std::string_view event, std::size_t count) {
  while (backend.event_count(event) < count) std::this_thread::sleep_for(100us);
}

void BM_RawRead(benchmark::State& state) {
  // The benchmark's argument is the numeric value of the kind, given by Arg at the registration
  // below.
  const auto kind = static_cast<Text>(state.range(0));
  const std::string& file = text_file(kind);
  // The buffer takes its size from the terminal code's own constant, so both sides of the
  // comparison read in equal pieces.
  std::vector<char> buffer(terminal::read_size);
  for (auto _ : state) {
    auto terminal = platform::PseudoTerminal::open({100, 30});
    auto leader = terminal->start(command({"/bin/cat", file}));
    for (;;) {
      // The result of poll is ignored because the read that follows decides: if nothing is there,
      // the loop comes back and waits again.
      pollfd ready{terminal->controlling_side(), POLLIN, 0};
      (void)poll(&ready, 1, -1);
      const ssize_t count = read(terminal->controlling_side(), buffer.data(), buffer.size());
      // Once cat has exited and its side is closed, Linux answers the read with EIO, which ends
      // the loop just as end of file does. EAGAIN and EINTR only mean another try.
      if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) break;
    }
    (void)leader->reap_within(2s);
  }
  // Counts the size of the text file, not the bytes read, so a terminal that changes line ends
  // does not alter the rate. BM_PtyData counts the same way.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text_size));
}

void BM_PtyData(benchmark::State& state) {
  const auto kind = static_cast<Text>(state.range(0));
  const std::string& file = text_file(kind);
  for (auto _ : state) {
    // A new backend each round starts its event counts at zero, which the wait for the first
    // pty-exit relies on. Making it is not timed.
    state.PauseTiming();
    auto backend = page_backend();
    state.ResumeTiming();
    auto terminal = platform::PseudoTerminal::open({100, 30});
    auto leader = terminal->start(command({"/bin/cat", file}));
    auto session =
        terminal::PtySession::start(1, std::move(terminal).value(), std::move(leader).value(), every_page(backend));
    // wait_for looks every 100 µs, which is small beside the transfer of a whole file. It has no
    // time limit, so a missing event would stall the run.
    wait_for(*backend, "pty-exit", 1);
    state.PauseTiming();
    // This empties the pointer inside the result, so the session is let go here, outside the
    // timing and before its backend.
    session->reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text_size));
}

using Clock = std::chrono::steady_clock;

// The median and the 99th percentile of the round trips, in microseconds.
void report_round_trips(benchmark::State& state, std::vector<double>& round_trips) {
  // An empty list has no element to report, and size() - 1 would wrap around.
  if (round_trips.empty()) return;
  std::sort(round_trips.begin(), round_trips.end());
  state.counters["p50_us"] = round_trips[round_trips.size() / 2];
  // With 50 round trips the median is element 25 and this is element 49, the largest; it takes
  // more than 100 samples before the slowest one is left out.
  state.counters["p99_us"] = round_trips[std::min(round_trips.size() - 1, round_trips.size() * 99 / 100)];
}

double microseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// A raw-mode cat echoes each byte at once.
platform::TerminalCommand raw_cat() { return command({"/bin/sh", "-c", "stty raw -echo; exec cat"}); }

void BM_RawEcho(benchmark::State& state) {
  auto terminal = platform::PseudoTerminal::open({100, 30});
  auto leader = terminal->start(raw_cat());
  // Gives the shell time to run stty and become cat. A byte typed earlier would meet a terminal
  // still in line mode, which echoes by itself and holds input back until a newline.
  std::this_thread::sleep_for(200ms);
  char byte = 'x';
  std::vector<double> round_trips;
  for (auto _ : state) {
    const auto typed = Clock::now();
    (void)!write(terminal->controlling_side(), &byte, 1);
    for (;;) {
      pollfd ready{terminal->controlling_side(), POLLIN, 0};
      (void)poll(&ready, 1, -1);
      // The echo lands in the variable it was sent from, so the next round types the same letter
      // again.
      if (read(terminal->controlling_side(), &byte, 1) == 1) break;
    }
    round_trips.push_back(microseconds_since(typed));
  }
  report_round_trips(state, round_trips);
  // cat would wait for more input for ever, so it is ended and not waited for.
  leader->end_now();
}

void BM_PtyEcho(benchmark::State& state) {
  auto backend = page_backend();
  auto terminal = platform::PseudoTerminal::open({100, 30});
  auto leader = terminal->start(raw_cat());
  auto session =
      terminal::PtySession::start(1, std::move(terminal).value(), std::move(leader).value(), every_page(backend));
  std::this_thread::sleep_for(200ms);
  // Events from the start-up are counted before the first byte is typed, so they cannot pass for
  // an echo.
  std::size_t seen = backend->event_count("pty-data");
  std::vector<double> round_trips;
  for (auto _ : state) {
    const auto typed = Clock::now();
    (void)(*session)->write("x");
    // Spins without sleeping, since the 100 µs step of wait_for would blur a round trip this
    // short. A changed count ends it, not a certain number of events.
    while (backend->event_count("pty-data") == seen) {
    }
    // Read again and not just raised by one, because more than one event may have come.
    seen = backend->event_count("pty-data");
    round_trips.push_back(microseconds_since(typed));
  }
  report_round_trips(state, round_trips);
  (*session)->end();
}

// Registered under the name the page uses for typing, so the call is found by the same name while
// its handler does nothing. What remains is the cost of the command path itself.
const shell::CommandSpec noop[] = {
    {"pty_write", shell::Runner::main_thread,
     [](shell::CommandContext&) -> Result<nlohmann::json> { return nlohmann::json(nullptr); }},
};

// A command that does nothing, called as the page calls pty_write.
void BM_NoopCommand(benchmark::State& state) {
  const auto access = std::move(config::build_access_table()).value();
  shell::Shell shell(std::make_shared<testing::TestBackend>(), access);
  shell.dispatcher().add(noop);
  const auto origin = config::call_origin_of(url::parse("https://web.kovel.ir/app/terminal").value());
  const nlohmann::json arguments{{"id", 1}, {"data", "x"}};
  std::vector<double> round_trips;
  for (auto _ : state) {
    const auto typed = Clock::now();
    // The reply writes to this by reference, so it has to outlive the call. The round trip is
    // taken to end when invoke returns.
    bool answered = false;
    shell.invoke(
        {"pty_write", arguments, shell::Reply([&](shell::Answer) { answered = true; }), "main", "main", std::nullopt},
        origin);
    benchmark::DoNotOptimize(answered);
    round_trips.push_back(microseconds_since(typed));
  }
  report_round_trips(state, round_trips);
}

void BM_RawSpawnToFirstByte(benchmark::State& state) {
  for (auto _ : state) {
    auto terminal = platform::PseudoTerminal::open({100, 30});
    auto leader = terminal->start(command({"/bin/echo", "x"}));
    char byte = 0;
    for (;;) {
      pollfd ready{terminal->controlling_side(), POLLIN, 0};
      (void)poll(&ready, 1, -1);
      if (read(terminal->controlling_side(), &byte, 1) == 1) break;
    }
    // Only the time up to the first byte is wanted, so waiting for echo to exit is kept out.
    state.PauseTiming();
    (void)leader->reap_within(2s);
    state.ResumeTiming();
  }
}

void BM_PtySpawnToFirstByte(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto backend = page_backend();
    state.ResumeTiming();
    auto terminal = platform::PseudoTerminal::open({100, 30});
    auto leader = terminal->start(command({"/bin/echo", "x"}));
    auto session =
        terminal::PtySession::start(1, std::move(terminal).value(), std::move(leader).value(), every_page(backend));
    // The first pty-data event stands for the first byte. The wait looks every 100 µs, so the
    // figure can be late by about one such step.
    wait_for(*backend, "pty-data", 1);
    state.PauseTiming();
    // Letting the session go is not part of starting one, so it happens while the timing is
    // paused.
    session->reset();
    state.ResumeTiming();
  }
}

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // For a line "VmRSS: 1234 kB", substr(6) drops the label, and stol skips the blanks and stops at
  // the unit, giving 1234. Without such a line the result is -1.
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return -1;
}

// `yes` for 2 s into a page that runs the events it gets only every 100 ms:
// our resident memory before and at its peak.
void BM_YesIntoASlowPage(benchmark::State& state) {
  for (auto _ : state) {
    auto backend = page_backend();
    // Deliveries are held before yes starts, so its very first output already meets a page that
    // does not take events.
    backend->hold_deliveries();
    const long before = resident_kib();
    long peak = before;
    auto terminal = platform::PseudoTerminal::open({100, 30});
    auto leader = terminal->start(command({"/usr/bin/yes"}));
    auto session =
        terminal::PtySession::start(1, std::move(terminal).value(), std::move(leader).value(), every_page(backend));
    // The sleep makes this about 20 rounds in the 2 s.
    for (const auto end = Clock::now() + 2s; Clock::now() < end;) {
      std::this_thread::sleep_for(100ms);
      // Sampled before the release, when the events of the last 100 ms are still waiting and
      // memory is at its highest.
      peak = std::max(peak, resident_kib());
      // Lets the waiting events run, then closes the gate again at once, so the page gets them in
      // bursts.
      backend->release_deliveries();
      backend->hold_deliveries();
    }
    state.counters["events"] = static_cast<double>(backend->event_count("pty-data"));
    state.counters["before_kib"] = static_cast<double>(before);
    state.counters["peak_kib"] = static_cast<double>(peak);
    (*session)->end();
    // The last pass through the loop left deliveries held, so they are let go before the backend
    // is dropped.
    backend->release_deliveries();
  }
}

// The arguments 0, 1 and 2 choose the kind of text. Real time is used because much of the work
// happens in child processes, which this thread's processor time would miss.
BENCHMARK(BM_RawRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PtyData)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawEcho)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PtyEcho)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_NoopCommand)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawSpawnToFirstByte)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PtySpawnToFirstByte)->Unit(benchmark::kMicrosecond)->UseRealTime();
// One iteration already lasts 2 s, and each further one would overwrite the counters of the one
// before.
BENCHMARK(BM_YesIntoASlowPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
