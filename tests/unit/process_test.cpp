// Outside programs: argv reaches the child exactly, standard input is empty,
// output is captured without deadlock, start failures give their texts,
// programs are found in absolute folders only, children get the user's
// environment, and detached children are reaped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "platform/child_environment.h"
#include "platform/child_reaper.h"
#include "platform/process.h"
#include "platform/program_search.h"
#include "support/environment.h"
#include "support/stand_ins.h"
#include "util/os_error.h"

namespace kovel::platform {
namespace {

using testing::ProgramDirectory;

// Prints each argument between brackets, one a line.
constexpr std::string_view show_arguments = "#!/bin/sh\nprintf '[%s]\\n' \"$@\"\n";

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Waits until the file holds a whole line, and answers it without its line end.
std::string wait_for_line(const std::filesystem::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const std::string text = read_file(file);
    if (text.ends_with('\n')) return text.substr(0, text.size() - 1);
    if (std::chrono::steady_clock::now() > deadline) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The state letter of /proc/<pid>/stat ('Z' for a zombie), or nothing once it is gone.
std::optional<char> process_state(const std::string& pid) {
  const std::string stat = read_file("/proc/" + pid + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return std::nullopt;
  return stat[close + 2];
}

bool gone_soon(const std::string& pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (process_state(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(Process, PassesEveryArgumentAsItIs) {
  ProgramDirectory programs;
  programs.write("show-arguments", show_arguments);
  const std::vector<std::string> arguments = {
      "two words", "", "it's \"quoted\"", "$HOME", "*", "a;b|c&&d", "back\\slash", "تبو 😀", "-n", " "};
  std::vector<std::string> argv = {"show-arguments"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::string expected;
  for (const std::string& argument : arguments) expected += "[" + argument + "]\n";

  const auto by_name = run_and_wait(argv, Output::capture);
  ASSERT_TRUE(by_name) << by_name.error();
  EXPECT_EQ(by_name->output, expected);
  EXPECT_EQ(by_name->exit_code, 0);

  argv[0] = (programs.path() / "show-arguments").string();
  const auto by_path = run_and_wait(argv, Output::capture);
  ASSERT_TRUE(by_path) << by_path.error();
  EXPECT_EQ(by_path->output, expected);
}

TEST(Process, AnswersTheExitCode) {
  ProgramDirectory programs;
  const std::pair<std::string_view, int> cases[] = {
      {"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"kill -TERM $$", 128 + SIGTERM}};
  for (const auto& [body, code] : cases) {
    programs.write("ends", fmt::format("#!/bin/sh\n{}\n", body));
    const auto finished = run_and_wait({"ends"}, Output::discard);
    ASSERT_TRUE(finished) << body << ": " << finished.error();
    EXPECT_EQ(finished->exit_code, code) << body;
  }
}

TEST(Process, CapturesOnlyStandardOutput) {
  ProgramDirectory programs;
  programs.write("chatty", "#!/bin/sh\necho out\necho err >&2\necho more\n");
  const auto captured = run_and_wait({"chatty"}, Output::capture);
  ASSERT_TRUE(captured) << captured.error();
  EXPECT_EQ(captured->output, "out\nmore\n");
  const auto discarded = run_and_wait({"chatty"}, Output::discard);
  ASSERT_TRUE(discarded) << discarded.error();
  EXPECT_EQ(discarded->output, "");
}

TEST(Process, CapturesOutputFarBeyondThePipeBuffer) {
  ProgramDirectory programs;
  // Output and error both well past a pipe's 64 KiB, and the program ends only after writing it all.
  programs.write("flood", "#!/bin/sh\nhead -c 1048576 /dev/zero | tr '\\0' x\nhead -c 1048576 /dev/zero >&2\nexit 7\n");
  const auto finished = run_and_wait({"flood"}, Output::capture);
  ASSERT_TRUE(finished) << finished.error();
  EXPECT_EQ(finished->exit_code, 7);
  EXPECT_EQ(finished->output, std::string(1 << 20, 'x'));
}

TEST(Process, CapturesBothStreamsApartFromAChattyChild) {
  ProgramDirectory programs;
  // Each stream alone fills its pipe many times over, in turns, so reading
  // one stream to its end before the other would stall the child for good.
  programs.write("chatty",
                 "#!/bin/sh\nfor i in 1 2 3 4; do\n"
                 "  head -c 262144 /dev/zero | tr '\\0' o\n"
                 "  head -c 262144 /dev/zero | tr '\\0' e >&2\n"
                 "done\necho end\necho fin >&2\nexit 2\n");
  const auto finished = run_and_wait({"chatty"}, Output::capture_both);
  ASSERT_TRUE(finished) << finished.error();
  EXPECT_EQ(finished->exit_code, 2);
  EXPECT_EQ(finished->output, std::string(1 << 20, 'o') + "end\n");
  EXPECT_EQ(finished->errors, std::string(1 << 20, 'e') + "fin\n");

  const auto output_only = run_and_wait({"chatty"}, Output::capture);
  ASSERT_TRUE(output_only) << output_only.error();
  EXPECT_EQ(output_only->errors, "") << "standard error is discarded unless both are captured";
}

TEST(Process, KeepsReadingAndWaitingThroughSignals) {
  ProgramDirectory programs;
  programs.write("slow", "#!/bin/sh\necho start\nsleep 0.3\necho end\nexit 4\n");
  struct sigaction quiet {};
  quiet.sa_handler = [](int) {};  // no SA_RESTART: blocked calls fail with EINTR
  struct sigaction previous {};
  sigaction(SIGUSR1, &quiet, &previous);

  std::atomic<bool> done = false;
  const pthread_t waiter = pthread_self();
  std::thread interrupter([&] {
    while (!done) {
      pthread_kill(waiter, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const auto finished = run_and_wait({"slow"}, Output::capture);
  done = true;
  interrupter.join();
  sigaction(SIGUSR1, &previous, nullptr);

  ASSERT_TRUE(finished) << finished.error();
  EXPECT_EQ(finished->output, "start\nend\n");
  EXPECT_EQ(finished->exit_code, 4);
}

TEST(Process, NamesWhyAProgramCouldNotStart) {
  const ChildReaper reaper;  // as the application owns one
  ProgramDirectory programs;
  programs.write("not-executable", "#!/bin/sh\nexit 0\n", false);
  programs.write("no-interpreter", "#!/nonexistent/interpreter\n");
  std::filesystem::create_directory(programs.path() / "a-directory");
  const auto path_of = [&](std::string_view name) { return (programs.path() / name).string(); };
  const std::pair<std::string, std::string> cases[] = {
      {"kovel-no-such-program", std::string(program_not_found)},
      {"not-executable", std::string(program_not_found)},  // the search takes executables only
      {"a-directory", std::string(program_not_found)},
      {"", std::string(program_not_found)},
      {path_of("not-executable"), os_error_text(EACCES)},
      {path_of("no-interpreter"), os_error_text(ENOENT)},
      {path_of("missing"), os_error_text(ENOENT)},
  };
  for (const auto& [program, text] : cases) {
    const auto waited = run_and_wait({program}, Output::capture);
    ASSERT_FALSE(waited) << program;
    EXPECT_EQ(waited.error(), text) << program;
    const auto detached = start_detached({program}, Output::discard);
    ASSERT_FALSE(detached) << program;
    EXPECT_EQ(detached.error(), text) << program;
  }
  EXPECT_EQ(run_and_wait({}, Output::discard).error(), program_not_found);
}

TEST(Process, FindsTheFirstExecutableOnThePath) {
  ProgramDirectory programs;
  programs.write("kovel-tool", "#!/bin/sh\n");
  programs.write("true", "#!/bin/sh\n");                      // comes before the machine's own
  programs.write("sh", "#!/bin/sh\n", false);                 // shadows nothing: not executable
  std::filesystem::create_directory(programs.path() / "ls");  // nor a directory

  EXPECT_EQ(find_program("kovel-tool"), (programs.path() / "kovel-tool").string());
  EXPECT_EQ(find_program("true"), (programs.path() / "true").string());
  EXPECT_NE(find_program("sh"), (programs.path() / "sh").string());
  EXPECT_TRUE(find_program("sh"));
  EXPECT_NE(find_program("ls"), (programs.path() / "ls").string());
  EXPECT_EQ(find_program("kovel-no-such-program"), std::nullopt);
  EXPECT_EQ(find_program("/nonexistent/any"), "/nonexistent/any") << "an absolute path is taken as it is";
}

// Works in another folder while it lives.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(saved_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

TEST(Process, TakesAnAbsolutePathAsItIsAndSearchesOnlyTheAbsoluteFoldersOfThePath) {
  ProgramDirectory programs;
  programs.write("kovel-here", "#!/bin/sh\n");
  std::filesystem::create_directory(programs.path() / "bin");
  programs.write("bin/kovel-below", "#!/bin/sh\n");
  const InFolder here(programs.path());
  const std::string absolute = programs.path().string();
  struct Case {
    std::string path;
    std::string program;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"", "kovel-here", std::nullopt},
      {":", "kovel-here", std::nullopt},
      {"/nonexistent:", "kovel-here", std::nullopt},
      {"::/nonexistent", "kovel-here", std::nullopt},
      {".", "kovel-here", std::nullopt},
      {"bin", "kovel-below", std::nullopt},
      {"./bin:/nonexistent", "kovel-below", std::nullopt},
      {"/nonexistent::" + absolute + "/bin", "kovel-below", absolute + "/bin/kovel-below"},
      {".:" + absolute, "kovel-here", absolute + "/kovel-here"},
      // A relative path names another program in every folder: never this one's.
      {absolute, "./kovel-here", std::nullopt},
      {absolute, "bin/kovel-below", std::nullopt},
      {absolute, "../" + programs.path().filename().string() + "/kovel-here", std::nullopt},
      {"/nonexistent", absolute + "/bin/kovel-below", absolute + "/bin/kovel-below"},
  };
  for (const Case& test : cases) {
    const testing::ScopedEnvironment path({{"PATH", test.path}});
    EXPECT_EQ(find_program(test.program), test.found) << test.program << " with PATH=" << test.path;
    const auto ran = run_and_wait({std::string(test.program)}, Output::discard);
    EXPECT_EQ(ran ? "started" : ran.error(), test.found ? "started" : program_not_found)
        << test.program << " with PATH=" << test.path;
  }
}

TEST(Process, ChildrenGetTheEnvironmentTheUserStartedUsWith) {
  const ChildReaper reaper;  // as the application owns one
  ProgramDirectory programs;
  const auto report = programs.path() / "report";
  programs.write("show-switches", fmt::format("#!/bin/sh\n"
                                              "r=\"${{KOVEL_UNSET_SWITCH-unset}} ${{KOVEL_USER_SWITCH-unset}} "
                                              "${{KOVEL_CHANGED_SWITCH-unset}}\"\n"
                                              "echo \"$r\"\necho \"$r\" > '{}'\n",
                                              report.string()));
  const testing::ScopedEnvironment users({{"KOVEL_UNSET_SWITCH", std::nullopt},
                                          {"KOVEL_USER_SWITCH", std::string("user's")},
                                          {"KOVEL_CHANGED_SWITCH", std::nullopt}});
  for (const char* name : {"KOVEL_UNSET_SWITCH", "KOVEL_USER_SWITCH", "KOVEL_CHANGED_SWITCH"})
    ASSERT_TRUE(set_own_variable(name, "ours"));
  EXPECT_STREQ(std::getenv("KOVEL_USER_SWITCH"), "ours");
  // What something else sets afterwards is no longer ours to take back.
  setenv("KOVEL_CHANGED_SWITCH", "later", 1);
  const std::string expected = "unset user's later";

  const auto waited = run_and_wait({"show-switches"}, Output::capture);
  ASSERT_TRUE(waited) << waited.error();
  EXPECT_EQ(waited->output, expected + "\n");
  const auto hidden = run_hidden_capture({"show-switches"});
  ASSERT_TRUE(hidden) << hidden.error();
  EXPECT_EQ(*hidden, expected + "\n");
  std::filesystem::remove(report);
  ASSERT_TRUE(start_detached({"show-switches"}, Output::discard));
  EXPECT_EQ(wait_for_line(report), expected);
}

TEST(Process, HandsTheChildNoDescriptorBeyondTheStandardThree) {
  const ChildReaper reaper;  // as the application owns one
  ProgramDirectory programs;
  const int inheritable = fcntl(open("/dev/null", O_RDONLY), F_DUPFD, 40);  // no close-on-exec
  ASSERT_GE(inheritable, 40);
  const auto report = programs.path() / "report";
  programs.write("check-descriptor", fmt::format("#!/bin/sh\nif [ -e /proc/$$/fd/{} ]; then r=open; else r=closed; fi\n"
                                                 "echo $r\necho $r > '{}'\n",
                                                 inheritable, report.string()));

  const auto waited = run_and_wait({"check-descriptor"}, Output::capture);
  ASSERT_TRUE(waited) << waited.error();
  EXPECT_EQ(waited->output, "closed\n");
  std::filesystem::remove(report);
  ASSERT_TRUE(start_detached({"check-descriptor"}, Output::discard));
  EXPECT_EQ(wait_for_line(report), "closed");
  close(inheritable);
}

// This process's standard input replaced, while it lives, by a pipe holding
// a line: a child that inherited it would read that line.
class StandardInputHolding {
 public:
  explicit StandardInputHolding(std::string_view line) : saved_(dup(STDIN_FILENO)) {
    int ends[2];
    if (saved_ < 0 || pipe(ends) != 0) throw std::runtime_error("no pipe for standard input");
    const bool written = write(ends[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    if (!written) throw std::runtime_error("the pipe took no line");
  }
  ~StandardInputHolding() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  StandardInputHolding(const StandardInputHolding&) = delete;
  StandardInputHolding& operator=(const StandardInputHolding&) = delete;

 private:
  int saved_;
};

TEST(Process, GivesEveryChildAnEmptyStandardInput) {
  const ChildReaper reaper;  // as the application owns one
  ProgramDirectory programs;
  const auto report = programs.path() / "report";
  programs.write("reads", fmt::format("#!/bin/sh\n"
                                      "if read -r line; then r=\"read [$line]\"; else r=\"end at once\"; fi\n"
                                      "echo \"$r\" > '{}'\n",
                                      report.string()));
  const std::pair<std::string_view, std::function<bool()>> runs[] = {
      {"waited for, output inherited", [] { return bool(run_and_wait({"reads"}, Output::inherit)); }},
      {"waited for, output discarded", [] { return bool(run_and_wait({"reads"}, Output::discard)); }},
      {"waited for, output captured", [] { return bool(run_and_wait({"reads"}, Output::capture)); }},
      {"waited for, both captured", [] { return bool(run_and_wait({"reads"}, Output::capture_both)); }},
      {"detached, output inherited", [] { return bool(start_detached({"reads"}, Output::inherit)); }},
      {"detached, output discarded", [] { return bool(start_detached({"reads"}, Output::discard)); }},
      {"hidden capture", [] { return bool(run_hidden_capture({"reads"})); }},
  };
  for (const auto& [run, start] : runs) {
    std::filesystem::remove(report);
    const StandardInputHolding held("typed into the shell's terminal\n");
    ASSERT_TRUE(start()) << run;
    EXPECT_EQ(wait_for_line(report), "end at once") << run;
  }
}

TEST(Process, DetachedChildRunsOnInASessionOfItsOwnAndIsReapedWhenItEnds) {
  const ChildReaper reaper;  // as the application owns one
  ProgramDirectory programs;
  const auto pid_file = programs.path() / "pid";
  const auto go = programs.path() / "go";
  programs.write("lingers", fmt::format("#!/bin/sh\necho $$ > '{}'\nwhile [ ! -e '{}' ]; do sleep 0.01; done\n",
                                        pid_file.string(), go.string()));

  ASSERT_TRUE(start_detached({"lingers"}, Output::discard));
  const std::string pid = wait_for_line(pid_file);
  ASSERT_FALSE(pid.empty());
  const std::optional<char> running = process_state(pid);
  ASSERT_TRUE(running);
  EXPECT_NE(*running, 'Z');
  // A signal to this test's process group must not reach it.
  EXPECT_EQ(getsid(std::stoi(pid)), std::stoi(pid));

  std::ofstream(go) << "";
  EXPECT_TRUE(gone_soon(pid)) << "state " << process_state(pid).value_or('?');
}

std::size_t thread_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

TEST(Process, OneReaperWaitsForEveryDetachedChild) {
  ProgramDirectory programs;
  const auto go = programs.path() / "go";
  programs.write("lingers", fmt::format("#!/bin/sh\nwhile [ ! -e '{}' ]; do sleep 0.01; done\n", go.string()));
  const std::size_t threads_before = thread_count();
  const ChildReaper reaper;
  EXPECT_EQ(thread_count(), threads_before + 1);

  for (int i = 0; i < 10; ++i) ASSERT_TRUE(start_detached({"lingers"}, Output::discard));
  EXPECT_EQ(thread_count(), threads_before + 1) << "a thread a child";
  EXPECT_EQ(reaper.waiting(), 10u);

  std::ofstream(go) << "";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (reaper.waiting() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(reaper.waiting(), 0u);
}

TEST(Process, AReaperStartedLaterStandsInForTheFirstWhileItLives) {
  ProgramDirectory programs;
  programs.write("lingers", "#!/bin/sh\nwhile [ ! -e \"$1\" ]; do sleep 0.01; done\n");
  const auto ended = [&](const ChildReaper& reaper) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reaper.waiting() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return reaper.waiting() == 0;
  };
  const ChildReaper first;
  {
    const ChildReaper later;
    ASSERT_TRUE(start_detached({"lingers", (programs.path() / "go-later").string()}, Output::discard));
    EXPECT_EQ(later.waiting(), 1u);
    EXPECT_EQ(first.waiting(), 0u);
    std::ofstream(programs.path() / "go-later") << "";
    EXPECT_TRUE(ended(later));
  }
  ASSERT_TRUE(start_detached({"lingers", (programs.path() / "go-first").string()}, Output::discard));
  EXPECT_EQ(first.waiting(), 1u) << "the first is the program's again";
  std::ofstream(programs.path() / "go-first") << "";
  EXPECT_TRUE(ended(first));
}

TEST(Process, WithoutAReaperNothingIsStartedToRunOnByItself) {
  ProgramDirectory programs;
  const auto ran = programs.path() / "ran";
  programs.write("marks", fmt::format("#!/bin/sh\ntouch '{}'\n", ran.string()));
  EXPECT_EQ(start_detached({"marks"}, Output::discard).error(), "no child reaper is running");
  { const ChildReaper ended; }
  EXPECT_EQ(start_detached({"marks"}, Output::discard).error(), "no child reaper is running");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(ran));
}

// While waits fail, fails as poll does when the kernel is short of memory.
std::atomic<bool> waits_fail = false;
std::atomic<int> failed_waits = 0;
int failing_poll(pollfd* watched, nfds_t count, int timeout_ms) {
  if (waits_fail) {
    ++failed_waits;
    errno = ENOMEM;
    return -1;
  }
  return ::poll(watched, count, timeout_ms);
}

TEST(Process, TheReaperTellsOfAFailedWaitAndWaitsOn) {
  ProgramDirectory programs;
  programs.write("quick", "#!/bin/sh\nexit 0\n");
  waits_fail = true;
  ::testing::internal::CaptureStderr();
  {
    const ChildReaper reaper(failing_poll);
    const auto all_reaped = [&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (reaper.waiting() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return reaper.waiting() == 0;
    };
    ASSERT_TRUE(start_detached({"quick"}, Output::discard));
    EXPECT_TRUE(all_reaped()) << "while the waits fail";
    EXPECT_GT(failed_waits, 1);
    waits_fail = false;
    ASSERT_TRUE(start_detached({"quick"}, Output::discard));
    EXPECT_TRUE(all_reaped()) << "once they work again";
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "child reaper: waiting for the children failed (" +
                                                          os_error_text(ENOMEM) +
                                                          "); they are looked at every 250 ms\n")
      << "told once";
}

TEST(Process, TheReaperWaitsOnWhenItCannotTellOfAFailedWait) {
  ProgramDirectory programs;
  programs.write("quick", "#!/bin/sh\nexit 0\n");
  const UniqueFd kept_stderr(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
  const UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(kept_stderr && full);
  ASSERT_EQ(::dup2(full.get(), STDERR_FILENO), STDERR_FILENO);  // every write fails
  waits_fail = true;
  failed_waits = 0;
  bool reaped = false;
  {
    const ChildReaper reaper(failing_poll);
    if (start_detached({"quick"}, Output::discard)) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (reaper.waiting() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      reaped = reaper.waiting() == 0;
    }
  }
  waits_fail = false;
  ::dup2(kept_stderr.get(), STDERR_FILENO);
  EXPECT_TRUE(reaped);
  EXPECT_GT(failed_waits, 1);
}

TEST(Process, KnowsItsOwnExecutable) {
  const auto path = own_executable_path();
  ASSERT_TRUE(path) << path.error();
  EXPECT_TRUE(std::filesystem::path(*path).is_absolute());
  EXPECT_EQ(std::filesystem::path(*path).filename(), "process_test");
}

}  // namespace
}  // namespace kovel::platform
