// The process table over fixture /proc trees: the stat text's odd names,
// sessions and terminals, kernel threads, unreadable files, rates between
// refreshes on an injected clock, details read once per program (and over
// this machine's /proc across a real exec), and the rows pages get.
#include "system_monitor/process_table.h"

#include <fmt/format.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process_list.h"
#include "system_monitor/fixture_tree.h"
#include "system_monitor/forked_child.h"
#include "system_monitor/process_rows.h"
#include "system_monitor/re_executing_shell.h"

namespace kovel::system_monitor {
namespace {

using nlohmann::json;
using testing::FixtureTree;
using Clock = std::chrono::steady_clock;

// A stat line with the fields that matter; the others hold zeros.
std::string stat_line(std::uint32_t pid, std::string_view name, char state, std::uint32_t ppid, std::uint64_t ticks,
                      std::uint64_t start, std::uint64_t flags = 0, std::uint64_t stack = 0) {
  // The position of each value is what counts. Counted from 1, flags is field 9, ticks the user
  // time in field 14, start field 22, the virtual size 23, the resident pages 24 and stack field
  // 28. System time in field 15 stays 0, so ticks alone is the processor time. Adding or dropping
  // a zero shifts all the fields behind it.
  return fmt::format("{} ({}) {} {} 0 0 0 -1 {} 0 0 0 0 {} 0 0 0 20 0 1 0 {} 4096000 250 0 0 0 {}\n", pid, name, state,
                     ppid, flags, ticks, start, stack);
}

// Any value but zero will do: a stack start of 0 stands for one that the kernel hides from the
// reader.
constexpr std::uint64_t worker_stack = 0x7ffd1000;

// The first four counters are the same in each text, so a table that took rchar for read_bytes
// would see no transfer between two refreshes.
std::string io_text(std::uint64_t read, std::uint64_t written) {
  return fmt::format(
      "rchar: 1\nwchar: 2\nsyscr: 3\nsyscw: 4\nread_bytes: {}\nwrite_bytes: {}\n"
      "cancelled_write_bytes: 0\n",
      read, written);
}

TEST(ProcessStat, ReadsTheNameUpToTheLastParenthesis) {
  struct Case {
    std::string line;
    std::string name;
    char state;
  };
  // The name ends at the last closing parenthesis. In "11 (a) b (c) R 1" the first one would give
  // the name "a" and the state 'b'. The name of 16 goes further and imitates a whole state and
  // parent. Names that hold a NUL are built with an explicit length, since a plain literal would
  // end there.
  const Case cases[] = {
      {stat_line(10, "bash", 'S', 1, 5, 100), "bash", 'S'},
      {stat_line(11, "a) b (c", 'R', 1, 5, 100), "a) b (c", 'R'},
      {stat_line(12, "with space", 'Z', 1, 5, 100), "with space", 'Z'},
      {stat_line(13, ")", 't', 1, 5, 100), ")", 't'},
      {stat_line(14, "", 'D', 1, 5, 100), "", 'D'},
      {stat_line(15, "a\nb", 'S', 1, 5, 100), "a\nb", 'S'},
      {stat_line(16, ") R 1 2\n(", 'S', 1, 5, 100), ") R 1 2\n(", 'S'},
      {stat_line(17, std::string("\0\xff\t", 3), 'S', 1, 5, 100), std::string("\0\xff\t", 3), 'S'},
  };
  for (const Case& c : cases) {
    const auto stat = platform::parse_process_stat(c.line);
    ASSERT_TRUE(stat) << c.line;
    EXPECT_EQ(stat->name, c.name);
    EXPECT_EQ(stat->state, c.state);
    EXPECT_EQ(stat->ppid, 1u);
    EXPECT_EQ(stat->cpu_ticks, 5u);
    EXPECT_EQ(stat->identity.start_ticks, 100u);
    EXPECT_EQ(stat->virtual_size, 4096000u);
    EXPECT_EQ(stat->resident_pages, 250u);
  }
  // Refused are a missing end of the name, a pid that is no number, too few fields, and
  // 4294967296, which is 2^32 and one more than a 32-bit pid holds.
  for (const char* broken : {"", "12 (no close", "x (name) S 1", "12 (short) S 1 2 3",
                             "4294967296 (big) "
                             "S 0 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 1 1 1 0"})
    EXPECT_FALSE(platform::parse_process_stat(broken)) << broken;

  // Fields 14 and 15 hold 30 and 12, and the reader adds them up to 42.
  const auto both = platform::parse_process_stat("7 (x) S 1 0 0 0 -1 0 0 0 0 0 30 12 0 0 20 0 1 0 9 10 2 0");
  EXPECT_EQ(both->cpu_ticks, 42u) << "user and system time";
  const auto root = platform::parse_process_stat(stat_line(1, "init", 'S', 0, 0, 1));
  EXPECT_FALSE(root->ppid) << "parent 0 means none";
  const auto kernel = platform::parse_process_stat(stat_line(2, "kthreadd", 'S', 0, 0, 1, 0x00208040));
  EXPECT_TRUE(kernel->kernel_thread);

  const std::string full = stat_line(18, "x", 'S', 1, 5, 100);
  // No answer is checked, because a line that lost just its tail may still parse; what matters is
  // that each length can be read.
  for (std::size_t size = 0; size < full.size(); ++size)  // every cut is read without reading past it
    (void)platform::parse_process_stat(full.substr(0, size));
}

TEST(ProcessStat, SessionAndTerminalAreTheKernelsDeviceNumbers) {
  struct Case {
    const char* fields;  // session, tty_nr
    std::uint32_t session;
    std::uint64_t terminal;
  };
  // The kernel packs the low eight bits of the minor number at the bottom, the major above them
  // and the rest of the minor from bit 20 up. 34817 is 136 * 256 + 1. Minor 0x80000 reaches the
  // top bit, giving 0x80008800, which prints as the negative number -2147448832. In the last case
  // neither field is usable: both become 0 and the rest of the line still counts.
  const Case cases[] = {
      {"41 0", 41, 0},
      {"41 34817", 41, makedev(136, 1)},              // /dev/pts/1
      {"41 1025", 41, makedev(4, 1)},                 // /dev/tty1
      {"41 -2147448832", 41, makedev(136, 0x80000)},  // a minor past 19 bits
      {"4294967296 x", 0, 0},
  };
  for (const Case& c : cases) {
    const std::string line = fmt::format("7 (sh) S 1 7 {} -1 0 0 0 0 0 0 0 0 0 20 0 1 0 9 10 2 0\n", c.fields);
    const auto stat = platform::parse_process_stat(line);
    ASSERT_TRUE(stat) << line;
    EXPECT_EQ(stat->session, c.session) << c.fields;
    EXPECT_EQ(stat->terminal, c.terminal) << c.fields;
  }
}

TEST(StatusWords, EveryStateLetter) {
  // Case matters for T, where the small letter is "other", but not for X. A letter that is not
  // known, such as '?', also gives "other".
  const std::pair<char, const char*> cases[] = {
      {'R', "running"}, {'S', "sleeping"}, {'I', "sleeping"}, {'T', "stopped"}, {'t', "other"},
      {'Z', "zombie"},  {'X', "dead"},     {'x', "dead"},     {'D', "other"},   {'W', "other"},
      {'K', "other"},   {'P', "other"},    {'?', "other"}};
  for (const auto& [state, word] : cases) EXPECT_STREQ(status_word(state), word) << state;
}

class ProcessTableTest : public ::testing::Test {
 protected:
  // The starting tree has one ordinary process, 100, one kernel thread, 2, and two names that must
  // not become entries. The boot time in stat is the base for the start times in the rows.
  ProcessTableTest() {
    proc_.write("stat", "cpu 1 1 1 1 1 1 1 1\nbtime 1700000000\n");
    proc_.write("uptime", "1000.50 2000.00\n");
    // The length 14 counts both NUL bytes: six for "worker", one, six for "--fast", one. Without
    // it the string would end at the first NUL.
    add(100, stat_line(100, "worker", 'R', 1, 50, 30000, 0, worker_stack), io_text(1000, 2000),
        std::string("worker\0--fast\0", 14), "/usr/bin/worker");
    add(2, stat_line(2, "kthreadd", 'S', 0, 0, 1, 0x00208040), "", "", "");
    proc_.folder("300");  // a process that ended while we read: no stat
    proc_.write("self", "not a process");
  }

  // An empty io or exe leaves that file out, which is how a test gets a process whose file cannot
  // be read. The command line is written even when empty. Calling this again for the same pid
  // would replace its texts.
  void add(std::uint32_t pid, const std::string& stat, const std::string& io, const std::string& cmdline,
           const std::string& exe) {
    const std::string folder = std::to_string(pid);
    proc_.write(folder + "/stat", stat);
    if (!io.empty()) proc_.write(folder + "/io", io);
    proc_.write(folder + "/cmdline", cmdline);
    // Just the first of the four Uid columns is the test's own user; the others hold 0, so a
    // reader that took another column would be noticed unless the tests run as the superuser.
    proc_.write(folder + "/status", fmt::format("Name:\tx\nUid:\t{}\t{}\t{}\t{}\n", getuid(), 0, 0, 0));
    if (!exe.empty()) proc_.link(folder + "/exe", exe);
  }

  FixtureTree proc_;
  // Refresh takes the time as an argument, so the tests add seconds to this one reading and need
  // no sleep.
  Clock::time_point start_ = Clock::now();
};

TEST_F(ProcessTableTest, RatesCoverTheTimeBetweenRefreshes) {
  ProcessTable table;
  table.refresh(proc_.path(), start_);
  ASSERT_EQ(table.entries().size(), 2u) << "the folder without stat and the non-numeric names are left out";
  const ProcessEntry* worker = table.find(100);
  ASSERT_TRUE(worker);
  EXPECT_EQ(worker->cpu, 0) << "no rate before a second reading";
  EXPECT_EQ(worker->details.arguments, (std::vector<std::string>{"worker", "--fast"}));
  EXPECT_EQ(worker->details.executable, "/usr/bin/worker");
  EXPECT_EQ(worker->details.uid, getuid());

  // The length of a tick depends on the system, so one second is expressed through the platform's
  // own value.
  const std::uint64_t ticks = platform::clock_ticks_per_second();
  // One second of processor time.
  proc_.write("100/stat", stat_line(100, "worker", 'R', 1, 50 + ticks, 30000, 0, worker_stack));
  proc_.write("100/io", io_text(1500, 1000));  // the write counter went back: no negative transfer
  table.refresh(proc_.path(), start_ + std::chrono::seconds(2));
  // The entry is looked up again because a refresh may replace what an earlier pointer referred
  // to.
  worker = table.find(100);
  EXPECT_FLOAT_EQ(worker->cpu, 50) << "one second of processor time in two";
  // 1500 - 1000 gives 500. The write counter went from 2000 to 1000, which in unsigned arithmetic
  // would wrap to a huge number, so it is held at 0.
  EXPECT_EQ(worker->read_since, 500u);
  EXPECT_EQ(worker->written_since, 0u);
  EXPECT_EQ(table.boot_time(), 1700000000u);
  EXPECT_EQ(table.uptime(), 1000u);
  EXPECT_EQ(table.find(2)->read_since, 0u) << "a kernel thread has no io";
}

TEST_F(ProcessTableTest, DetailsAreReadOncePerProgram) {
  ProcessTable table;
  table.refresh(proc_.path(), start_);
  // Pid, start time, name and stack place all stay, so nothing tells the table of a new program
  // and this text must go unread.
  proc_.write("100/cmdline", std::string("changed\0", 8));
  table.refresh(proc_.path(), start_ + std::chrono::seconds(1));
  EXPECT_EQ(table.find(100)->details.arguments.front(), "worker") << "the same process keeps what was read";

  // An exec: the pid and start time stay, the name changes.
  proc_.write("100/stat", stat_line(100, "changed", 'R', 1, 50, 30000));
  // This is the same instant as the refresh before, so no time has passed between the two
  // readings; the details must be renewed all the same.
  table.refresh(proc_.path(), start_ + std::chrono::seconds(1));
  EXPECT_EQ(table.find(100)->details.arguments.front(), "changed");

  // The pid was reused: another start time is another process, whatever its name.
  proc_.write("100/cmdline", std::string("reused\0", 7));
  // The tick count falls from 50 to 0 with the new start time. The old reading belongs to another
  // process and may not serve as a base for the rate.
  proc_.write("100/stat", stat_line(100, "changed", 'S', 1, 0, 90000));
  table.refresh(proc_.path(), start_ + std::chrono::seconds(2));
  EXPECT_EQ(table.find(100)->details.arguments.front(), "reused");
  EXPECT_EQ(table.find(100)->cpu, 0) << "no rate across two processes";
}

TEST_F(ProcessTableTest, AnExecOfTheSameProgramIsNoticedByTheStacksPlaceOrTheCommandLine) {
  struct Case {
    const char* what;
    std::uint64_t stack_before, stack_after;  // 0: hidden, as another user's is
    const char* flag_after;                   // the command line is "worker <flag>"
    bool read_again;
  };
  // While the stack's place is visible before and after, it alone decides: moved means read again,
  // unmoved means keep, whatever the command line says. If it is hidden at the second refresh, the
  // command line is compared instead. If it was hidden and now shows, the details are read again
  // even with the same text.
  const Case cases[] = {
      {"the stack placed anew", worker_stack, 0x7ffe2000, "--slow", true},
      {"the stack placed anew, the same command line", worker_stack, 0x7ffe2000, "--fast", true},
      {"the stack where it was: the program rewrote its own command line", worker_stack, worker_stack, "--slow", false},
      {"the stack hidden, another command line", 0, 0, "--slow", true},
      {"the stack hidden, the same command line", 0, 0, "--fast", false},
      {"the stack hidden from now on, another command line", worker_stack, 0, "--slow", true},
      {"the stack shown from now on", 0, worker_stack, "--fast", true},
  };
  // Gives "worker", NUL, the flag, NUL: each argument is ended by its own NUL, as in /proc.
  const auto cmdline = [](std::string_view flag) { return fmt::format("worker{}{}{}", '\0', flag, '\0'); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proc_.write("100/stat", stat_line(100, "worker", 'R', 1, 50, 30000, 0, c.stack_before));
    proc_.write("100/cmdline", cmdline("--fast"));
    proc_.write("100/status", fmt::format("Uid:\t{}\n", getuid()));
    // Each case gets a fresh table, so that nothing remembered from the case before can decide
    // this one.
    ProcessTable table;
    table.refresh(proc_.path(), start_);

    // An exec of /usr/bin/worker again: pid, start time, name and file stay.
    proc_.write("100/stat", stat_line(100, "worker", 'R', 1, 50, 30000, 0, c.stack_after));
    proc_.write("100/cmdline", cmdline(c.flag_after));
    // The changed user id is the marker. Where the command line stays "--fast", the arguments look
    // alike whether or not they were read again, but the id turns from the test's own into 4242.
    proc_.write("100/status", "Uid:\t4242\n");
    table.refresh(proc_.path(), start_ + std::chrono::seconds(1));
    const ProcessEntry* worker = table.find(100);
    ASSERT_TRUE(worker);
    EXPECT_EQ(worker->details.uid, c.read_again ? 4242 : getuid()) << "the details were read again, or kept";
    EXPECT_EQ(worker->details.arguments.back(), c.read_again ? c.flag_after : "--fast");
  }
}

TEST(ProcessTableOfThisMachine, AProcessThatRunsAnotherProgramIsReadAgain) {
  // A child seen between fork and exec; the second keeps the name of the
  // program it will run, so that only the executable file tells.
  for (const char* name : {static_cast<const char*>(nullptr), "sleep"}) {
    testing::ForkedChild child(name);
    const auto pid = static_cast<std::uint32_t>(child.pid());
    ProcessTable table;
    table.refresh("/proc", Clock::now());
    ASSERT_TRUE(table.find(pid));
    // Before its exec the child still runs the test's own executable. This first reading is what
    // the table must give up later.
    EXPECT_EQ(table.find(pid)->details.executable, std::filesystem::read_symlink("/proc/self/exe").string());

    child.run_sleep();
    // The same table is refreshed, since it must compare with what it remembers; a new one would
    // read everything anyway.
    table.refresh("/proc", Clock::now());
    const ProcessEntry* slept = table.find(pid);
    ASSERT_TRUE(slept);
    EXPECT_EQ(slept->stat.name, "sleep");
    EXPECT_EQ(slept->details.arguments, (std::vector<std::string>{"sleep", "30"})) << (name ? name : "forked");
    ASSERT_TRUE(slept->details.executable);
    EXPECT_EQ(std::filesystem::path(*slept->details.executable).filename(), "sleep");
  }
}

// Reads byte by byte so that nothing after the newline is taken from the pipe and lost. End of
// file or an error before a newline gives nullopt; a line that is no valid JSON gives a discarded
// value without an exception.
std::optional<json> read_line(int from) {
  std::string line;
  char byte;
  while (read(from, &byte, 1) == 1) {
    if (byte == '\n') return json::parse(line, nullptr, false);
    line += byte;
  }
  return std::nullopt;
}

// What a table of this machine's processes shows of the shell before and
// after it runs itself again: {"stack", "arguments"} twice, or null. The
// table is refreshed in a child process, as another user when one is given.
json read_around_exec(const testing::ReExecutingShell& shell, std::optional<uid_t> as) {
  // One pipe carries the go-ahead to the reader, the other brings back one line of JSON per
  // refresh. If either cannot be made, the answer is null, which the caller's is_array check
  // catches.
  int to_reader[2], from_reader[2];
  if (pipe2(to_reader, O_CLOEXEC) != 0 || pipe2(from_reader, O_CLOEXEC) != 0) return nullptr;
  const auto pid = static_cast<std::uint32_t>(shell.pid());
  const pid_t reader = fork();
  if (reader == 0) {
    // The order matters: once the user id is given up, the process may no longer change its
    // groups. A failed step ends the reader before it reports, so no line arrives.
    if (as && (setgroups(0, nullptr) != 0 || setgid(*as) != 0 || setuid(*as) != 0)) _exit(1);
    // The table lives through both reports, so the second refresh has the first one to compare
    // with.
    ProcessTable table;
    const auto report = [&] {
      table.refresh("/proc", Clock::now());
      const ProcessEntry* seen = table.find(pid);
      // A process that was not found is sent as null, which keeps the rule of one line per report.
      const json line = seen ? json{{"stack", seen->stat.stack_start}, {"arguments", seen->details.arguments}} : json();
      const std::string text = line.dump() + "\n";
      (void)!write(from_reader[1], text.data(), text.size());
    };
    report();
    char byte;
    if (read(to_reader[0], &byte, 1) == 1) report();
    _exit(0);
  }
  close(to_reader[0]);
  // While the parent held this write end itself, a reader that quit early would cause no end of
  // file and read_line would wait forever.
  close(from_reader[1]);
  json seen = json::array();
  // The first line must arrive before the shell is told to go on; otherwise the reader's first
  // refresh might already see the second program.
  if (const auto before = read_line(from_reader[0])) seen.push_back(*before);
  shell.execute_again();
  // The go-ahead waits until /proc shows the new command line, since the shell needs some time to
  // reach its exec.
  if (shell.shows("second")) (void)!write(to_reader[1], "x", 1);
  if (const auto after = read_line(from_reader[0])) seen.push_back(*after);
  close(to_reader[1]);
  close(from_reader[0]);
  waitpid(reader, nullptr, 0);
  return seen.size() == 2 ? seen : json();
}

TEST(ProcessTableOfThisMachine, AProgramThatRunsItselfAgainIsReadAgain) {
  struct Case {
    const char* reader;
    std::optional<uid_t> as;
    bool stack_shown;
  };
  // The second reader must be a user other than the shell's owner, for whom the stack's place is
  // hidden and the command line has to reveal the exec.
  const Case cases[] = {{"its own user", std::nullopt, true}, {"another user", 65534, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    if (c.as && ::geteuid() != 0) continue;  // only the superuser may read as another user
    const testing::ReExecutingShell shell;
    ASSERT_TRUE(shell.shows("first"));
    const json seen = read_around_exec(shell, c.as);
    ASSERT_TRUE(seen.is_array()) << "the reader answered twice";
    EXPECT_EQ(seen[0]["arguments"], json({"sh", "-c", testing::ReExecutingShell::script, "first"}));
    // For the other user the stack reads 0, so this also proves that the case really tests the
    // comparison of command lines.
    EXPECT_EQ(seen[0]["stack"] != 0, c.stack_shown) << "the kernel shows the stack's place to whom may trace it";
    // Program and name are the same as before; the first argument is now "/bin/sh" and the last
    // "second", so old details would show at once.
    EXPECT_EQ(seen[1]["arguments"], json({"/bin/sh", "-c", "read line", "second"}));
  }
}

TEST_F(ProcessTableTest, RowsCarryThePagesKeys) {
  // "very-long-name-" has exactly 15 bytes, the most the kernel keeps. The executable's file name
  // begins with it, so the row can show the full name. Process 103 has the same cut name, but its
  // executable does not match and the name stays.
  add(101, stat_line(101, "very-long-name-", 'T', 100, 0, 60000), "", std::string("a b\0c\0", 6),
      "/opt/very-long-name-of-a-program");
  add(102,
      stat_line(102,
                "bad\xff"
                "name",
                'Z', 100, 0, 60000),
      "", "", "/tmp/\xfe");
  add(103, stat_line(103, "very-long-name-", 'S', 100, 0, 60000), "", "", "/opt/unrelated");
  ProcessTable table;
  table.refresh(proc_.path(), start_);
  const json rows = process_rows(table, 4, 1700001000);
  std::map<std::uint32_t, json> by_pid;
  // Keyed by pid, so that the checks do not depend on the order of the rows.
  for (const json& row : rows) by_pid[row["pid"].get<std::uint32_t>()] = row;
  ASSERT_EQ(by_pid.size(), 5u);

  const json& worker = by_pid[100];
  EXPECT_EQ(worker["cmd"], "worker --fast");
  EXPECT_EQ(worker["exe"], "/usr/bin/worker");
  // The resident size is counted in pages and must be multiplied: with pages of 4096 bytes, 250
  // become 1024000. The virtual size is already in bytes.
  EXPECT_EQ(worker["mem"], 250 * platform::page_size());
  EXPECT_EQ(worker["vmem"], 4096000);
  EXPECT_EQ(worker["ppid"], 1);
  EXPECT_EQ(worker["status"], "running");
  // With 100 ticks a second, 30000 ticks are 300 s after boot, so the start is 1700000300 and the
  // run time up to 1700001000 is 700 s.
  const std::uint64_t start = 1700000000 + 30000 / platform::clock_ticks_per_second();
  EXPECT_EQ(worker["start"], start);
  EXPECT_EQ(worker["run"], 1700001000 - start);
  EXPECT_TRUE(worker["user"].is_string());
  // Fixes the number of keys, so a key added to the rows or taken away has to be changed here too.
  EXPECT_EQ(worker.size(), 14u);

  EXPECT_EQ(by_pid[101]["name"], "very-long-name-of-a-program") << "the kernel cut the name at 15 bytes";
  // The NUL between the arguments becomes a blank and the last one leaves no trace; the blank
  // inside "a b" can no longer be told apart.
  EXPECT_EQ(by_pid[101]["cmd"], "a b c");
  EXPECT_EQ(by_pid[101]["status"], "stopped");
  EXPECT_EQ(by_pid[103]["name"], "very-long-name-") << "an executable of another name";
  EXPECT_EQ(by_pid[102]["name"], "bad\xef\xbf\xbdname");
  EXPECT_EQ(by_pid[102]["exe"], "/tmp/\xef\xbf\xbd");
  EXPECT_EQ(by_pid[102]["status"], "zombie");
  // A kernel thread has no executable and no parent, which are null, while its command line is an
  // empty text and not null.
  EXPECT_EQ(by_pid[2]["exe"], nullptr);
  EXPECT_EQ(by_pid[2]["ppid"], nullptr);
  EXPECT_EQ(by_pid[2]["cmd"], "");
  // In its default mode dump throws on invalid UTF-8, so one raw name or path would cost the page
  // all of its rows.
  EXPECT_NO_THROW((void)rows.dump()) << "every text is valid UTF-8";
}

TEST(ProcessRows, UserNamesComeFromTheAccountDatabase) {
  // 4000000000 fits an unsigned 32-bit id but not a signed one. Process 3 has no status file, so
  // its owner is unknown from the start.
  FixtureTree proc{{{"1/stat", stat_line(1, "init", 'S', 0, 0, 1)},
                    {"1/status", "Uid:\t0\t0\t0\t0\n"},
                    {"2/stat", stat_line(2, "nobody's", 'S', 1, 0, 1)},
                    {"2/status", "Uid:\t4000000000\n"},
                    {"3/stat", stat_line(3, "unknown", 'S', 1, 0, 1)}}};
  ProcessTable table;
  table.refresh(proc.path(), Clock::now());
  const json rows = process_rows(table, 1, 0);
  std::map<std::uint32_t, json> users;
  for (const json& row : rows) users[row["pid"].get<std::uint32_t>()] = row["user"];
  // The number 0 is looked up as an account name; where there is none to find, the row holds null
  // and not the bare number.
  EXPECT_EQ(users[1], "root");
  EXPECT_EQ(users[2], nullptr) << "no account has that id";
  EXPECT_EQ(users[3], nullptr) << "no status to read";
}

}  // namespace
}  // namespace kovel::system_monitor
