// The system-monitor commands in their own edition, on this machine's real
// figures and real processes, called as the page calls them.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "config/build_settings.h"
#include "config/start_address.h"
#include "platform/process_list.h"
#include "support/environment.h"
#include "support/shell_calls.h"
#include "support/stand_ins.h"
#include "system_monitor/fixture_tree.h"
#include "system_monitor/forked_child.h"
#include "system_monitor/machine_snapshot_checks.h"
#include "system_monitor/nvidia_smi.h"
#include "system_monitor/re_executing_shell.h"
#include "system_monitor/script_child.h"
#include "system_monitor/sysmon_state.h"
#include "system_monitor/system_monitor_commands.h"

namespace kovel::system_monitor {
namespace {

using kovel::testing::Argv;
using kovel::testing::ProgramDirectory;
using kovel::testing::ScopedEnvironment;
using nlohmann::json;

// The form in which a failed command comes back. Tests compare it whole, so a changed wording
// fails them.
json refused(const std::string& text) { return {{"error", text}}; }

using testing::ScriptChild;

// Whether the process still runs: gone, or a zombie nobody here reaps, is ended.
bool runs(std::uint32_t pid) {
  // No value means that /proc has no readable entry for the pid. Z and X are a zombie and a dead
  // process: both can still have an entry but no longer run.
  const auto stat = platform::read_process_stat("/proc", pid);
  return stat && stat->state != 'Z' && stat->state != 'X';
}

// Direct children only, from a fresh scan of /proc; a child's own children are not followed.
std::vector<std::uint32_t> children_of(std::uint32_t parent) {
  std::vector<std::uint32_t> children;
  for (const auto& sample : platform::scan_processes("/proc"))
    if (sample.stat.ppid == parent) children.push_back(sample.stat.identity.pid);
  return children;
}

// Registers the commands and their states, then brings the main window to the start address. That
// makes "main" the application's own page; the tests name another window, "private-b", to be
// refused.
class SystemMonitorEditionTest : public ::testing::Test {
 protected:
  SystemMonitorEditionTest() : calls_({system_monitor_commands()}) {
    manage_system_monitor_states(calls_.states());
    EXPECT_TRUE(calls_.backend().navigate("main", std::string(config::start_url)));
  }

  json call(const std::string& command, json args = json::object(), std::string window = "main") {
    return calls_.call(command, std::move(args), std::move(window));
  }

  kovel::testing::ShellCalls calls_;
};

TEST_F(SystemMonitorEditionTest, IsTheSystemMonitorEdition) {
  EXPECT_TRUE(config::panel_gate(config::Panel::system_monitor));
}

TEST_F(SystemMonitorEditionTest, SnapshotDescribesThisMachine) {
  const json snapshot = call("sysmon_snapshot");
  ASSERT_TRUE(snapshot.is_object()) << snapshot;
  testing::expect_this_machine(snapshot);
  EXPECT_FALSE(snapshot["cpu"]["brand"].get<std::string>().empty());
  for (const json& disk : snapshot["disks"])
    EXPECT_LE(disk["free"].get<std::uint64_t>(), disk["total"].get<std::uint64_t>());
}

TEST_F(SystemMonitorEditionTest, TheSnapshotCountsTheTableAsTheProcessCommandsLastLeftIt) {
  // Counted before the extra process starts, so that a snapshot that read the processes again
  // would be likely to show a different number.
  const auto count = call("sysmon_snapshot")["processes"];
  const ScriptChild extra("exec sleep 30");
  EXPECT_EQ(call("sysmon_snapshot")["processes"], count) << "the snapshot does not refresh the table";
  const json listed = call("sysmon_processes");
  // Listing the processes refreshes the table, and the snapshot after it counts exactly those
  // rows.
  EXPECT_EQ(call("sysmon_snapshot")["processes"], listed["processes"].size());
}

TEST_F(SystemMonitorEditionTest, ProcessesListThisProgramAndItsChildren) {
  // With exec the shell becomes sleep and keeps its pid. The child's own row then reads "sleep
  // 30", with no shell between it and this program.
  const ScriptChild child("exec sleep 30");
  const json listed = call("sysmon_processes");
  ASSERT_TRUE(listed.is_object()) << listed;
  EXPECT_EQ(listed["self"], getpid());
  // Gives a copy of the row, or null when the pid isn't listed; callers check for null before they
  // read fields.
  const auto row = [&](std::uint32_t pid) {
    for (const json& process : listed["processes"])
      if (process["pid"] == pid) return process;
    return json();
  };
  const json self = row(static_cast<std::uint32_t>(getpid()));
  ASSERT_FALSE(self.is_null());
  EXPECT_EQ(self["exe"], std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(self["status"], "sleeping") << "the table is read on the blocking pool while this thread waits";
  EXPECT_TRUE(self["user"].is_string());
  const json sleeper = row(child.pid());
  ASSERT_FALSE(sleeper.is_null());
  EXPECT_EQ(sleeper["ppid"], getpid());
  EXPECT_EQ(sleeper["cmd"], "sleep 30");
  EXPECT_EQ(sleeper["status"], "sleeping");
}

TEST_F(SystemMonitorEditionTest, AProcessThatRunsItsProgramAgainIsListedWithItsNewCommandLine) {
  const testing::ReExecutingShell shell;
  ASSERT_TRUE(shell.shows("first"));
  // Asks for a new listing at each call, so the second use below can see a change.
  const auto listed_command = [&] {
    const json listed = call("sysmon_processes");
    for (const json& process : listed["processes"])
      if (process["pid"] == shell.pid()) return process["cmd"];
    return json();
  };
  EXPECT_EQ(listed_command(), std::string("sh -c ") + testing::ReExecutingShell::script + " first");
  // Running a program again keeps the pid and the start time. A command line remembered from the
  // first listing would still seem to belong to this process, and the listing below would show it.
  shell.execute_again();
  ASSERT_TRUE(shell.shows("second"));
  EXPECT_EQ(listed_command(), "/bin/sh -c read line second");
}

TEST_F(SystemMonitorEditionTest, AProcessWithANewlineInItsNameIsListedAndEnded) {
  // The kernel puts the name in parentheses in the middle of the stat line. A reader that stops at
  // the first line break, or at the first closing parenthesis without looking for the last, would
  // misread the fields after it. At 10 characters the name is within the 15 the kernel keeps.
  testing::ForkedChild child("two\nlines)");
  const auto pid = static_cast<std::uint32_t>(child.pid());
  const json listed = call("sysmon_processes");
  json named;
  for (const json& process : listed["processes"])
    if (process["pid"] == pid) named = process;
  ASSERT_FALSE(named.is_null());
  EXPECT_EQ(named["name"], "two\nlines)");
  EXPECT_EQ(call("sysmon_kill", {{"pid", pid}}), json({{"asked", 1}, {"ended", 1}}));
  EXPECT_TRUE(child.ended());
}

TEST_F(SystemMonitorEditionTest, KillEndsATreeChildrenFirstAndOnlyForTheOwnPage) {
  // Without exec the shell stays as parent of both sleeps, and wait keeps it running: a tree of
  // three processes.
  const ScriptChild tree("sleep 30 & sleep 30 & wait");
  // Must be collected before the kill, because children whose parent has ended get another parent
  // and could not be found by ppid.
  const std::vector<std::uint32_t> children = children_of(tree.pid());
  ASSERT_EQ(children.size(), 2u);

  EXPECT_EQ(call("sysmon_kill", {{"pid", tree.pid()}, {"tree", true}}, "private-b"),
            refused("sysmon_kill: not the application's own page"));
  // The refused call must not have ended anything, and the calls below need the tree alive.
  EXPECT_TRUE(runs(tree.pid()));
  // The string "true" is not taken for a boolean; the call is refused before any process is ended.
  EXPECT_EQ(call("sysmon_kill", {{"pid", tree.pid()}, {"tree", "true"}}),
            refused("invalid args `tree` for command `sysmon_kill`: expected a boolean, found a string"));

  // Three asked and three ended: the shell and its two sleeps.
  EXPECT_EQ(call("sysmon_kill", {{"pid", tree.pid()}, {"tree", true}}), json({{"asked", 3}, {"ended", 3}}));
  // A killed process may take a moment to leave, so this waits up to 100 times 10 ms, about one
  // second. The shell remains a zombie until its owner reaps it, which runs() counts as ended.
  for (int i = 0; i < 100 && (runs(tree.pid()) || runs(children[0]) || runs(children[1])); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(runs(tree.pid()));
  for (const std::uint32_t child : children) EXPECT_FALSE(runs(child)) << child;
}

TEST_F(SystemMonitorEditionTest, KillRefusesWhatMustRunAndCountsWhatIsMissing) {
  // Pid 0 would be especially bad to pass on, as kill() takes it for the caller's whole process
  // group. Pid 1 is init, and the last two are this program and its parent.
  for (const std::uint32_t pid :
       {0u, 1u, 4u, static_cast<std::uint32_t>(getpid()), static_cast<std::uint32_t>(getppid())})
    EXPECT_EQ(call("sysmon_kill", {{"pid", pid}}), refused("this process cannot be ended")) << pid;
  // 2147483648 is one more than a signed 32-bit pid can hold. It must count as a process that
  // wasn't found, not turn into a negative number.
  EXPECT_EQ(call("sysmon_kill", {{"pid", 2147483648u}}), json({{"asked", 1}, {"ended", 0}}));
  // As a signed pid this would be -1, which kill() takes for every process the user may signal. A
  // null tree is accepted like one left out.
  EXPECT_EQ(call("sysmon_kill", {{"pid", 4294967295u}, {"tree", nullptr}}), json({{"asked", 1}, {"ended", 0}}));
  // Out of range for the argument itself, so the answer is an argument error and not a count.
  EXPECT_EQ(call("sysmon_kill", {{"pid", -1}}),
            refused("invalid args `pid` for command `sysmon_kill`: expected an integer from 0 to 4294967295, found "
                    "-1"));

  const ScriptChild lone("exec sleep 30");
  EXPECT_EQ(call("sysmon_kill", {{"pid", lone.pid()}, {"tree", nullptr}}), json({{"asked", 1}, {"ended", 1}}));
}

TEST_F(SystemMonitorEditionTest, PriorityRenicesForTheOwnPageOnly) {
  const ScriptChild child("exec sleep 30");
  EXPECT_EQ(call("sysmon_priority", {{"pid", child.pid()}, {"level", "low"}}, "private-b"),
            refused("sysmon_priority: not the application's own page"));
  EXPECT_EQ(call("sysmon_priority", {{"pid", 4}, {"level", "low"}}), refused("not allowed"));
  EXPECT_EQ(call("sysmon_priority", {{"pid", getpid()}, {"level", "low"}}), refused("not allowed"));
  // Kept to show, after the refusals, that none of them changed this program's own priority.
  const int own_nice = getpriority(PRIO_PROCESS, 0);
  // The first promise hands over the thread's id, the second keeps the thread alive until the call
  // has been answered. An id whose thread had ended would test something else.
  std::promise<pid_t> started;
  std::promise<void> release;
  std::thread thread([&] {
    started.set_value(gettid());
    release.get_future().wait();
  });
  // Linux sets priorities by thread and accepts a thread's id where a pid is expected, so
  // comparing with getpid() alone would let this one through.
  EXPECT_EQ(call("sysmon_priority", {{"pid", started.get_future().get()}, {"level", "low"}}), refused("not allowed"))
      << "a thread's id is this program too";
  // Has to come before join, since the thread waits for it.
  release.set_value();
  thread.join();
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), own_nice);
  // A change that worked answers null. The level "efficiency" gives nice 19, the lowest priority
  // Linux has.
  EXPECT_EQ(call("sysmon_priority", {{"pid", child.pid()}, {"level", "efficiency"}}), nullptr);
  EXPECT_EQ(getpriority(PRIO_PROCESS, child.pid()), 19);
  // No process has this id; the answer is the same text as for missing rights, so a caller can't
  // tell the two apart.
  EXPECT_EQ(call("sysmon_priority", {{"pid", 4294967295u}, {"level", "low"}}),
            refused("could not change the priority (more rights needed)"));
}

TEST_F(SystemMonitorEditionTest, TheStatelessListsAnswerTheirKeys) {
  // What these lists hold depends on the machine, so just the key and the array under it are
  // checked.
  const json services = call("sysmon_services");
  ASSERT_TRUE(services.contains("services")) << services;
  EXPECT_TRUE(services["services"].is_array());
  const json startup = call("sysmon_startup");
  ASSERT_TRUE(startup.contains("startup")) << startup;
  EXPECT_TRUE(startup["startup"].is_array());
  const json windows = call("sysmon_app_windows");
  ASSERT_TRUE(windows.contains("pids")) << windows;
  EXPECT_TRUE(windows["pids"].is_array());
}

TEST_F(SystemMonitorEditionTest, StartupReadsAUsersEntryThatIsALinkInPlaceOfTheSystemsOfItsName) {
  // The target lies outside the autostart folder and its name has no .desktop ending, so the entry
  // can be found only through the link.
  const testing::FixtureTree elsewhere{{{"target", "[Desktop Entry]\nName=Linked\nExec=linked --user\n"}}};
  const testing::FixtureTree config{{}, {{"autostart/linked.desktop", (elsewhere / "target").c_str()}}};
  // linked.desktop exists in both places and the user's file must win by its file name, although
  // the Name inside differs. other.desktop has no rival and must stay.
  const testing::FixtureTree system{{{"autostart/linked.desktop", "[Desktop Entry]\nName=System\nExec=linked\n"},
                                     {"autostart/other.desktop", "[Desktop Entry]\nName=Other\nExec=other\n"}}};
  // The relative folder "rel" adds no entries and must not keep the absolute one after it from
  // being read. The desktop variable is unset so that the session running the test can't influence
  // the result.
  const ScopedEnvironment session({{"XDG_CONFIG_HOME", config.path().string()},
                                   {"XDG_CONFIG_DIRS", "rel:" + system.path().string()},
                                   {"XDG_CURRENT_DESKTOP", std::nullopt}});
  const passwd* account = getpwuid(getuid());
  ASSERT_TRUE(account);
  // Compared whole, order included: the user's entry comes first. Its location is the link's path
  // and not the target's, and the system's entry belongs to "Public".
  EXPECT_EQ(call("sysmon_startup"), json({{"startup",
                                           {{{"Command", "linked --user"},
                                             {"Location", (config / "autostart/linked.desktop").string()},
                                             {"Name", "Linked"},
                                             {"User", account->pw_name}},
                                            {{"Command", "other"},
                                             {"Location", (system / "autostart/other.desktop").string()},
                                             {"Name", "Other"},
                                             {"User", "Public"}}}}}));
}

TEST_F(SystemMonitorEditionTest, RunStartsALiteralArgvForTheOwnPage) {
  const ProgramDirectory programs;
  programs.add_stand_in("which");
  programs.write("a", "#!/bin/sh\n. \"${0%/*}/record.sh\"\n");
  EXPECT_EQ(call("sysmon_run", {{"cmd", "a 'b c'"}}, "private-b"),
            refused("sysmon_run: not the application's own page"));
  // Nothing but blanks leaves no program to start, which has its own answer.
  EXPECT_EQ(call("sysmon_run", {{"cmd", " \t "}}), refused("empty"));
  EXPECT_EQ(call("sysmon_run", {{"cmd", "a 'b c'"}}), nullptr);
  // One run in all, so the call refused for the other window started nothing. The quotes group "b
  // c" into one argument and are not passed on.
  EXPECT_EQ(programs.runs_once(1), (std::vector<Argv>{{"a", "b c"}}));
  EXPECT_EQ(call("sysmon_run", {{"cmd", "not-a-program here"}}), refused("program not found"));
}

TEST_F(SystemMonitorEditionTest, GpusAnswerTheLatestSampleAndStartTheSamplerOnce) {
  const ProgramDirectory programs(ProgramDirectory::Search::only);
  programs.add_stand_in("nvidia-smi");
  const ScopedEnvironment answer(
      {{"KOVEL_NVIDIA_QUERY", std::string("0, NVIDIA Test, 12, 1024, 8192, 50, 550.54, 00000000:01:00.0, 1, 2\n")}});
  // The first call answers at once with empty lists, since no sample has been taken yet; it
  // doesn't wait for the program.
  EXPECT_EQ(call("sysmon_gpus"), json({{"gpus", json::array()}, {"procs", json::object()}}));
  json sample;
  // The key "t" appears with the first sample. Up to 200 rounds of 10 ms allow about two seconds
  // for it, plus the time of the calls.
  for (int i = 0; i < 200 && !sample.contains("t"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sample = call("sysmon_gpus");
  }
  ASSERT_TRUE(sample.contains("t")) << sample;
  ASSERT_GE(sample["gpus"].size(), 1u);
  EXPECT_EQ(sample["gpus"][0]["name"], "NVIDIA Test");
  EXPECT_EQ(sample["gpus"][0]["ded_used"], 1024.0 * 1024 * 1024);
  EXPECT_EQ(programs.runs().front(), nvidia_query_argv());
}

}  // namespace
}  // namespace kovel::system_monitor
