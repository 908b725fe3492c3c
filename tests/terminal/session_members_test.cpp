// Who a terminal session's signals reach, with real programs in real
// pseudo terminals: the members of its session, also under odd names and
// after the leader has been collected, and never the programs of another
// session that was given the leader's number later.
#include <gtest/gtest.h>
#include <linux/sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "platform/process_list.h"
#include "platform/pseudo_terminal.h"
#include "support/temporary_folder.h"

extern char** environ;

namespace kovel::platform {
namespace {

using namespace std::chrono_literals;

TerminalCommand command(std::vector<std::string> arguments) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  return {arguments.front(), std::move(arguments), std::move(environment), "/"};
}

bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds limit = 3s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The first process other than its leader found in the session.
std::optional<ProcessStat> member_of(pid_t session) {
  for (ProcessSample& sample : scan_processes("/proc"))
    if (sample.stat.session == static_cast<std::uint32_t>(session) &&
        sample.stat.identity.pid != static_cast<std::uint32_t>(session))
      return std::move(sample.stat);
  return std::nullopt;
}

bool runs(const ProcessIdentity& identity) {
  const auto stat = read_process_stat("/proc", identity.pid);
  return stat && stat->identity == identity && stat->state != 'Z' && stat->state != 'X';
}

// Ends what a failed test left running.
void end_if_running(const ProcessIdentity& identity) {
  if (runs(identity)) ::kill(static_cast<pid_t>(identity.pid), SIGKILL);
}

TEST(SessionMembers, AMemberOfAnyNameIsReachedAlsoOnceTheLeaderHasGone) {
  const kovel::testing::TemporaryFolder folder("kovel-members-");
  // The leader ends on its hang-up; the kernel then takes the terminal from
  // the member, which ignores the hang-up and runs on.
  for (const char* name : {"plain", "odd\n) name"}) {
    const std::filesystem::path program = folder / name;
    std::filesystem::copy_file("/bin/sleep", program);
    auto terminal = PseudoTerminal::open({80, 24});
    ASSERT_TRUE(terminal);
    auto leader = terminal->start(
        command({"/bin/sh", "-c", "(trap '' HUP; exec \"$0\" 1000) & exec sleep 1000", program.string()}));
    ASSERT_TRUE(leader) << leader.error();
    std::optional<ProcessStat> member;
    ASSERT_TRUE(eventually([&] {
      member = member_of(leader->pid());
      return member && member->name == name;
    }));

    leader->signal_session(SIGHUP);
    EXPECT_TRUE(leader->reap_within(2s)) << name;
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(runs(member->identity)) << name;
    if (const auto orphan = read_process_stat("/proc", member->identity.pid)) {
      EXPECT_EQ(orphan->terminal, 0u) << "the kernel took its terminal";
    }
    EXPECT_TRUE(leader->session_has_members()) << name;

    leader->signal_session(SIGKILL);
    EXPECT_TRUE(eventually([&] { return !runs(member->identity); })) << name;
    EXPECT_TRUE(eventually([&] { return !leader->session_has_members(); })) << name;
    end_if_running(member->identity);
  }
}

// A child with the pid asked for, as clone3 gives it to a privileged caller;
// 0 in the child, -1 with errno set when it cannot be had.
pid_t fork_as(pid_t pid) {
  clone_args args{};
  args.exit_signal = SIGCHLD;
  args.set_tid = reinterpret_cast<std::uint64_t>(&pid);
  args.set_tid_size = 1;
  return static_cast<pid_t>(syscall(SYS_clone3, &args, sizeof args));
}

TEST(SessionMembers, AReusedSessionIdReachesNoOtherSession) {
  auto terminal = PseudoTerminal::open({80, 24});
  ASSERT_TRUE(terminal);
  auto leader = terminal->start(command({"/bin/true"}));
  ASSERT_TRUE(leader) << leader.error();
  ASSERT_TRUE(leader->reap_within(2s));

  // An unrelated program in a session of its own gets the leader's number.
  const pid_t stranger = fork_as(leader->pid());
  if (stranger == 0) {
    setsid();
    execl("/bin/sh", "sh", "-c", "sleep 1000 & wait", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (stranger < 0 && (errno == EPERM || errno == ENOSYS)) GTEST_SKIP() << "choosing a pid needs CAP_SYS_ADMIN";
  ASSERT_EQ(stranger, leader->pid()) << "the number was taken meanwhile";
  std::optional<ProcessStat> job;
  EXPECT_TRUE(eventually([&] { return (job = member_of(stranger)).has_value(); }));

  EXPECT_FALSE(leader->session_has_members());
  leader->signal_session(SIGKILL);
  leader->end_now();
  std::this_thread::sleep_for(100ms);
  if (job) {
    EXPECT_TRUE(runs(job->identity)) << "the other session's program lives on";
  }

  ::kill(-stranger, SIGKILL);
  waitpid(stranger, nullptr, 0);
}

}  // namespace
}  // namespace kovel::platform
