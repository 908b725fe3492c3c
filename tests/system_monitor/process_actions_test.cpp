// Acting on processes: the kill planner over tables, then real processes of
// any name ended by their identity, reniced on every thread, and this
// program kept from renicing itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/process_control.h"
#include "platform/process_list.h"
#include "system_monitor/forked_child.h"
#include "system_monitor/kill_plan.h"
#include "system_monitor/priority.h"
#include "system_monitor/script_child.h"

namespace kovel::system_monitor {
namespace {

// The planner takes its own pid as an argument, so the tables can give this program a fixed id
// that has nothing to do with the running test.
constexpr std::uint32_t self = 500;

// Each entry is a pid and its parent. 400 is the parent of self and 600 its child; 10 and 30 head
// trees two levels deep; 20 and 21 name each other as parent.
const std::vector<ProcessLink> table = {
    {1, std::nullopt}, {400, 1}, {self, 400}, {600, self}, {10, 1},  {11, 10}, {12, 10},
    {13, 11},          {20, 21}, {21, 20},    {30, 1},     {31, 30}, {32, 31}, {33, 30},
};

TEST(KillPlan, RefusesTheSystemsFirstProcessesThisProgramAndItsParent) {
  // 0, 1 and 4 are refused by number. 400 is refused because the entry {500, 400} makes it the
  // parent of self.
  for (const std::uint32_t pid : {0u, 1u, 4u, self, 400u}) {
    const auto plan = plan_kill(table, pid, false, self);
    ASSERT_FALSE(plan) << pid;
    EXPECT_EQ(plan.error(), "this process cannot be ended");
  }
  EXPECT_TRUE(plan_kill(table, 5, false, self)) << "5 is the first that may be asked";
  const std::vector<ProcessLink> without_self = {{400, 1}};
  EXPECT_TRUE(plan_kill(without_self, 400, false, self)) << "the parent is known only through our own entry";
}

TEST(KillPlan, ListsTheTargetThenItsDescendantsBreadthFirst) {
  struct Case {
    std::uint32_t pid;
    bool tree;
    std::vector<std::uint32_t> plan;
  };
  // For 30 the children 31 and 33 come before the grandchild 32, although the table lists 32
  // first. From 20 the walk adds 21, whose child 20 is already planned, and stops. 2147483648 is
  // 2^31, too big for a signed pid, yet the planner passes it on; end_process is what refuses it.
  const Case cases[] = {
      {10, false, {10}},
      {10, true, {10, 11, 12, 13}},
      {30, true, {30, 31, 33, 32}},
      {20, true, {20, 21}},  // a ppid cycle ends
      {999, true, {999}},    // missing: asked once, nothing to end
      {2147483648u, false, {2147483648u}},
  };
  for (const Case& c : cases) {
    const auto plan = plan_kill(table, c.pid, c.tree, self);
    ASSERT_TRUE(plan) << c.pid;
    EXPECT_EQ(*plan, c.plan) << c.pid;
  }
  const std::vector<ProcessLink> no_parent_known = {{50, 1}, {self, std::nullopt}, {600, self}, {51, 50}};
  EXPECT_EQ(*plan_kill(no_parent_known, 50, true, self), (std::vector<std::uint32_t>{50, 51}))
      << "this program and what it started are never reached";
}

using testing::ScriptChild;

// Pairs the pid with its start time. The result is dereferenced at once, so the pid must have a
// readable stat entry, as a child that is not yet reaped has.
platform::ProcessIdentity identity_of(pid_t pid) {
  return platform::read_process_stat("/proc", static_cast<std::uint32_t>(pid))->identity;
}

TEST(EndProcess, EndsTheIdentifiedProcessAndLeavesAStaleIdentityAlone) {
  // With exec the shell itself becomes the sleep, so the pid held here is that of the process to
  // end and no second one is left behind.
  ScriptChild child("exec sleep 30");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  platform::ProcessIdentity stale = identity_of(child.pid());
  stale.start_ticks += 1;
  EXPECT_FALSE(platform::end_process(stale)) << "another start time is another process";
  // A signal sent by mistake needs time to land; checking at once could miss it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int status = 0;
  // With WNOHANG, 0 means that the child has not changed state. Nothing is reaped, so its status
  // can still be collected below.
  EXPECT_EQ(waitpid(child.pid(), &status, WNOHANG), 0) << "the live process is untouched";

  EXPECT_TRUE(platform::end_process(identity_of(child.pid())));
  const std::optional<int> ended = child.ended();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGKILL);

  // The start time is the true one, so the refusal cannot come from a stale identity.
  EXPECT_FALSE(platform::end_process({2, identity_of(2).start_ticks})) << "a kernel thread is never counted";
  // As a signed pid this value is negative, and kill takes a negative pid for a whole process
  // group and 0 for the caller's own group. Neither id may get that far.
  EXPECT_FALSE(platform::end_process({0x80000000u, 0}));
  EXPECT_FALSE(platform::end_process({0, 0}));
}

TEST(EndProcess, AProcessOfAnyNameIsListedAndEnded) {
  // The third name imitates the fields that follow a name in the stat text. The longest has 13
  // bytes, within the 15 that the kernel keeps, so each must come back unchanged.
  for (const char* name : {"a\nb", "\n", "x) R 1 2 3\n(y", "\xff\xfe(", " "}) {
    testing::ForkedChild child(name);
    const auto pid = static_cast<std::uint32_t>(child.pid());
    std::optional<platform::ProcessStat> listed;
    for (platform::ProcessSample& sample : platform::scan_processes("/proc"))
      if (sample.stat.identity.pid == pid) listed = std::move(sample.stat);
    ASSERT_TRUE(listed) << name;
    EXPECT_EQ(listed->name, name);
    // Shows that the fields after the name were found too: a reader stopping at the first
    // parenthesis of "x) R 1 2 3" would take 1 for the parent.
    EXPECT_EQ(listed->ppid, static_cast<std::uint32_t>(getpid()));

    EXPECT_TRUE(platform::end_process(listed->identity)) << name;
    const std::optional<int> ended = child.ended();
    ASSERT_TRUE(ended) << name;
    EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGKILL) << name;
  }
}

TEST(Priority, LevelsAreNiceValues) {
  // The match is exact: "High" with a capital is unknown and, like the empty text, gives the
  // normal value 0.
  const std::pair<const char*, int> cases[] = {{"low", 19},   {"efficiency", 19}, {"below", 10}, {"above", -5},
                                               {"high", -10}, {"High", 0},        {"normal", 0}, {"", 0}};
  for (const auto& [level, nice] : cases) EXPECT_EQ(nice_for_level(level), nice) << level;
}

TEST(Priority, ThisProgramIsRefusedByItsPidAndByTheIdOfAnyOfItsThreads) {
  // One promise hands out the thread's id, the other keeps the thread alive. Its id must still
  // exist while the cases are asked.
  std::promise<pid_t> started;
  std::promise<void> release;
  std::thread thread([&] {
    started.set_value(gettid());
    release.get_future().wait();
  });
  const pid_t own_thread = started.get_future().get();
  const testing::ForkedChild child(nullptr);
  const auto self = static_cast<std::uint32_t>(getpid());
  // The forked child runs the same program but is a process of its own, so it may be reniced.
  const std::pair<std::uint32_t, bool> cases[] = {
      {0, true},
      {4, true},
      {self, true},
      {static_cast<std::uint32_t>(own_thread), true},
      {static_cast<std::uint32_t>(child.pid()), false},
      {4294967295u, false},  // no such id: the renice itself fails
  };
  for (const auto& [id, refused] : cases) EXPECT_EQ(priority_refused(id, self), refused) << id;
  // The thread waits for this value; joining it first would block for good.
  release.set_value();
  thread.join();
}

TEST(Priority, EveryThreadOfTheProcessGetsTheNiceValue) {
  // This test program forked, with two threads of its own beside the main one.
  int ready[2];
  // The child writes its byte after both threads are constructed, so the read below holds the
  // parent back until there are three threads to renice.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  // fork copies just the calling thread, so the child starts with one and adds two. It then stays
  // in pause and does not return into the test runner.
  if (child == 0) {
    std::thread a([] { pause(); }), b([] { pause(); });
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  close(ready[1]);

  ASSERT_TRUE(set_priority(static_cast<std::uint32_t>(child), "low"));
  std::size_t threads = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(child) + "/task")) {
    errno = 0;
    // On Linux the nice value belongs to a thread, so each id under task is asked by itself; the
    // main thread's value would say nothing about the others.
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(std::stoi(task.path().filename().string())));
    EXPECT_EQ(nice, 19) << task.path();
    ++threads;
  }
  EXPECT_EQ(threads, 3u);
  // Going from 19 down to -10 needs a privilege that the superuser normally has, so the refusal is
  // expected for other users.
  if (geteuid() != 0) {
    const auto raised = set_priority(static_cast<std::uint32_t>(child), "high");
    ASSERT_FALSE(raised) << "raising needs rights we do not have";
    EXPECT_EQ(raised.error(), "could not change the priority (more rights needed)");
  }
  ::kill(child, SIGKILL);
  // Until it is reaped, a killed child keeps its pid and its /proc entry; the next call must meet
  // an id that is gone.
  waitpid(child, nullptr, 0);
  const auto gone = set_priority(static_cast<std::uint32_t>(child), "low");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "could not change the priority (more rights needed)");
  // priority_refused lets this id through, as the cases above show, so the failure comes from the
  // renice itself.
  EXPECT_FALSE(set_priority(4294967295u, "low"));
}

}  // namespace
}  // namespace kovel::system_monitor
