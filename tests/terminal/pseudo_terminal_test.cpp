// The pseudo-terminal layer with real programs: what the child gets (its
// terminal, its descriptors, a clean signal state), start failures, and
// signals that reach the session.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/pseudo_terminal.h"

extern char** environ;

namespace kovel::platform {
namespace {

using namespace std::chrono_literals;

// Everything the terminal shows until every program has closed it.
std::string read_to_end(const PseudoTerminal& terminal) {
  std::string text;
  char buffer[4096];
  // Stops a program that never closes the terminal from hanging the test; what was read by then is
  // returned.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{terminal.controlling_side(), POLLIN, 0};
    (void)poll(&ready, 1, 100);
    const ssize_t count = read(terminal.controlling_side(), buffer, sizeof buffer);
    if (count > 0) text.append(buffer, static_cast<std::size_t>(count));
    // On Linux, reading the controlling side fails with EIO once no process has the terminal open,
    // which is the normal end here. EAGAIN and EINTR mean nothing was ready yet.
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) break;
  }
  return text;
}

TerminalCommand command(std::vector<std::string> arguments, std::string directory = "/") {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  // Values in braces are evaluated from left to right, so the program name is taken from the
  // arguments before they are moved away.
  return {arguments.front(), std::move(arguments), std::move(environment), std::move(directory)};
}

// Reads before it reaps: a program with much to say would block on a full terminal and never end
// if nobody read it.
Result<std::string> output_of(const TerminalCommand& started, TerminalSize size = {80, 24}) {
  auto terminal = PseudoTerminal::open(size);
  if (!terminal) return error(terminal.error());
  auto leader = terminal->start(started);
  if (!leader) return error(leader.error());
  std::string text = read_to_end(*terminal);
  EXPECT_TRUE(leader->reap_within(2s));
  return text;
}

TEST(PseudoTerminalTest, TheChildHasTheTerminalAsItsControllingTerminalAndNothingElseOfOurs) {
  // No pipeline: while a shell sets one up it holds the pipe's ends itself.
  const auto text = output_of(command({"/bin/sh", "-c", "exec 3</dev/tty && echo tty; ls -1 /proc/$$/fd"}));
  ASSERT_TRUE(text) << text.error();
  // Opening /dev/tty works only with a controlling terminal. The list is of the shell's own
  // descriptors ($$), where 3 is the one it just opened, so one leaked from the test would show as
  // a further line. The terminal turns each newline into \r\n.
  EXPECT_EQ(*text, "tty\r\n0\r\n1\r\n2\r\n3\r\n");
}

TEST(PseudoTerminalTest, TheChildStartsWithACleanSignalStateAndTheSizeSet) {
  sigset_t blocked, before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  // A blocked signal and an ignored one both survive fork and exec. Setting one of each here makes
  // the child's masks non-zero unless the start clears them.
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTERM, &ignore, &previous);
  const auto text = output_of(command({"/bin/grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"}), {123, 45});
  const auto size = output_of(command({"/bin/stty", "size"}), {123, 45});
  // Put back before the assertions, since a failed ASSERT returns at once and would leave later
  // tests with these settings.
  sigaction(SIGTERM, &previous, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "SigBlk:\t0000000000000000\r\nSigIgn:\t0000000000000000\r\n");
  ASSERT_TRUE(size) << size.error();
  // stty prints rows first, so 123 columns by 45 rows come out as "45 123".
  EXPECT_EQ(*size, "45 123\r\n");
}

TEST(PseudoTerminalTest, AStartThatFailsSaysWhatAndWhere) {
  const auto missing = output_of(command({"/nonexistent/program"}, "/tmp"));
  EXPECT_EQ(missing.error(), "execve `/nonexistent/program` in `/tmp`: No such file or directory (os error 2)");
  const auto nowhere = output_of(command({"/bin/sh"}, "/nonexistent/folder"));
  // A folder that can't be entered is reported in the same words as a missing program, although
  // /bin/sh exists.
  EXPECT_EQ(nowhere.error(), "execve `/bin/sh` in `/nonexistent/folder`: No such file or directory (os error 2)");
  // Taken from the folder it starts in, this would be /bin/sh.
  const auto relative = output_of(command({"bin/sh", "-c", "echo started"}, "/"));
  EXPECT_EQ(relative.error(), "execve `bin/sh` in `/`: No such file or directory (os error 2)");
}

TEST(PseudoTerminalTest, TheTerminalReadsItsInputAsUtf8) {
  const auto modes = output_of(command({"/bin/stty", "-a"}));
  ASSERT_TRUE(modes) << modes.error();
  // stty writes a minus before a mode that is off, so the leading space keeps "-iutf8" from
  // matching.
  EXPECT_NE(modes->find(" iutf8"), std::string::npos) << *modes;
  EXPECT_EQ(modes->find("-iutf8"), std::string::npos) << *modes;
}

TEST(PseudoTerminalTest, AResizeIsSeenByTheProgram) {
  auto terminal = PseudoTerminal::open({80, 24});
  ASSERT_TRUE(terminal) << terminal.error();
  ASSERT_TRUE(terminal->resize({0, 0}));
  auto leader = terminal->start(command({"/bin/stty", "size"}));
  ASSERT_TRUE(leader) << leader.error();
  EXPECT_EQ(read_to_end(*terminal), "0 0\r\n") << "the layer itself clamps nothing";
  EXPECT_TRUE(leader->reap_within(2s));
}

TEST(PseudoTerminalTest, SignalsReachEveryProcessOfTheSession) {
  auto terminal = PseudoTerminal::open({80, 24});
  ASSERT_TRUE(terminal);
  // An ignored signal stays ignored in the programs the shell starts, so both sleeps survive the
  // hang-up as well.
  auto leader = terminal->start(command({"/bin/sh", "-c", "trap '' HUP; sleep 100 & sleep 100; wait"}));
  ASSERT_TRUE(leader) << leader.error();
  // Gives the shell time to set its trap and start the sleeps; a hang-up sent earlier could end
  // it.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(leader->session_has_members());
  leader->signal_session(SIGHUP);
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(leader->session_has_members()) << "the hang-up is ignored";
  leader->end_now();
  EXPECT_TRUE(leader->reaped());
  // The leader is already reaped here, but the other members may take a moment to disappear, so
  // this looks again every 20 ms for up to 3 s.
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (leader->session_has_members() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(leader->session_has_members());
}

}  // namespace
}  // namespace kovel::platform
