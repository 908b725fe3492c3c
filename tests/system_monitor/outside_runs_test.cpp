// Outside programs of the system monitor: bounded captures that end a hung
// child with its group, and commands started as literal argument vectors.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/child_reaper.h"
#include "platform/process.h"
#include "platform/process_list.h"
#include "support/environment.h"
#include "support/stand_ins.h"
#include "system_monitor/fixture_tree.h"
#include "system_monitor/run_command.h"

namespace kovel::system_monitor {
namespace {

using kovel::testing::ProgramDirectory;
using Clock = std::chrono::steady_clock;

// Gone, or a zombie that nobody here reaps: nothing runs any more.
bool process_runs(pid_t pid) {
  // A pid without a readable stat entry gives an empty result, so a collected process and one
  // still waiting to be collected both count as ended.
  const auto stat = platform::read_process_stat("/proc", static_cast<std::uint32_t>(pid));
  return stat && stat->state != 'Z' && stat->state != 'X';
}

TEST(HiddenCapture, AnswersStandardOutputAsTextWithBothPipesDrained) {
  const ProgramDirectory programs;
  // More than a pipe holds on each stream: reading one alone would stall.
  programs.write("noisy",
                 "#!/bin/sh\nhead -c 300000 /dev/zero | tr '\\0' e >&2\nprintf 'out\\377put'\n"
                 "head -c 300000 /dev/zero | tr '\\0' o\nexit 3\n");
  const Result<std::string> output = platform::run_hidden_capture({"noisy"});
  ASSERT_TRUE(output) << output.error();
  EXPECT_TRUE(output->starts_with("out\xef\xbf\xbdput"))
      << "invalid UTF-8 becomes U+FFFD; the exit code is not looked at";
  // The sum is three bytes of "out", three for the U+FFFD that replaces the one byte 0xFF, three
  // of "put" and the 300000 letters; what went to standard error adds nothing.
  EXPECT_EQ(output->size(), 3 + 3 + 3 + 300000u);

  const Result<std::string> missing = platform::run_hidden_capture({"no-such-program"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "program not found");

  programs.write("reads", "#!/bin/sh\nread line; echo \"got [$line]\"\n");
  EXPECT_EQ(*platform::run_hidden_capture({"reads"}), "got []\n") << "standard input is the null device";
}

TEST(HiddenCapture, EndsAHungChildWithItsGroupAtTheDeadline) {
  const ProgramDirectory programs;
  const testing::FixtureTree marks;
  // The helper's pid goes into the file named by the first argument. The shell then waits, so at
  // the deadline both it and its background sleep are alive.
  programs.write("hangs", "#!/bin/sh\nsleep 30 &\necho $! > \"$1\"\nprintf partial\nwait\n");
  const std::string pid_file = (marks.path() / "helper").string();
  const auto started = Clock::now();
  const Result<std::string> output =
      platform::run_hidden_capture({"hangs", pid_file}, {std::chrono::milliseconds(300), 1024});
  // Five seconds lies between the 300 ms deadline and the 30 s sleep, so a pass means that the
  // deadline ended the run and not the script.
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
  ASSERT_FALSE(output);
  EXPECT_NE(output.error().find("did not finish"), std::string::npos) << output.error();
  pid_t helper = 0;
  std::ifstream(pid_file) >> helper;
  // A failed read leaves 0 here. No process has that id, so without this stop the check below
  // would pass with nothing tested.
  ASSERT_GT(helper, 0);
  // A killed process takes a moment to disappear, so this polls for up to 100 times 10 ms, about
  // one second, and stops as soon as the helper is gone.
  for (int i = 0; i < 100 && process_runs(helper); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(process_runs(helper)) << "what it started in its group ended too";

  // A child that exits but leaves a helper holding the pipe open.
  programs.write("leaves", "#!/bin/sh\n(sleep 30) &\necho done\n");
  // The shell exits right after its echo, but the background sleep inherited standard output, so
  // the reader gets no end of file.
  const Result<std::string> left = platform::run_hidden_capture({"leaves"}, {std::chrono::milliseconds(300), 1024});
  EXPECT_FALSE(left) << "the pipe stays open until the deadline ends the group";
}

TEST(HiddenCapture, EndsAChildThatWritesPastTheCap) {
  const ProgramDirectory programs;
  programs.write("floods", "#!/bin/sh\nexec cat /dev/zero\n");
  const auto started = Clock::now();
  // The deadline is 20 s and the cap 64 KiB. Ending within five seconds therefore shows that the
  // cap stopped the child.
  const Result<std::string> output = platform::run_hidden_capture({"floods"}, {std::chrono::seconds(20), 64 * 1024});
  EXPECT_FALSE(output);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
}

TEST(CommandWords, QuotesGroupWordsAndNothingIsExpanded) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  // Blanks and quotes shape the words; a semicolon stays attached, as in "hi;", and inside double
  // quotes a backslash makes the next quote a plain character.
  const Case cases[] = {
      {"a 'b c'", {"a", "b c"}},
      {"echo hi; rm -rf ~", {"echo", "hi;", "rm", "-rf", "~"}},
      {"ls | wc > out $HOME *", {"ls", "|", "wc", ">", "out", "$HOME", "*"}},
      {"  spaced\t\"double \\\"quoted\\\"\"  ", {"spaced", "double \"quoted\""}},
  };
  for (const Case& c : cases) {
    const auto words = command_words(c.text);
    ASSERT_TRUE(words) << c.text;
    EXPECT_EQ(*words, c.words) << c.text;
  }
  EXPECT_FALSE(command_words("unbalanced 'quote"));
}

TEST(RunCommand, StartsALiteralArgvAndRemovesNothing) {
  const platform::ChildReaper reaper;  // as the application owns one
  const ProgramDirectory programs;
  programs.add_stand_in("which");  // brings record.sh, which these two source
  programs.write("echo", "#!/bin/sh\n. \"${0%/*}/record.sh\"\n");
  programs.write("a", "#!/bin/sh\n. \"${0%/*}/record.sh\"\n");
  const testing::FixtureTree home;
  std::ofstream(home.path() / "keep") << "x";
  {
    // HOME points at the fixture while the commands run, so an expanded tilde would mean this
    // folder, and the file "keep" would show the loss.
    const kovel::testing::ScopedEnvironment at_home({{"HOME", home.path().string()}});
    ASSERT_TRUE(run_command("a 'b c'"));
    ASSERT_TRUE(run_command("echo hi; rm -rf ~"));
    const auto runs = programs.runs_once(2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (kovel::testing::Argv{"a", "b c"}));
    EXPECT_EQ(runs[1], (kovel::testing::Argv{"echo", "hi;", "rm", "-rf", "~"}));
    EXPECT_TRUE(std::filesystem::exists(home.path() / "keep"));
  }

  // U+3000 is the ideographic space, so blank means more than the ASCII white space.
  for (const char* blank : {"", "   ", " \t\n ", "\u3000"}) EXPECT_EQ(run_command(blank).error(), "empty") << blank;
  EXPECT_EQ(run_command("no-such-program --flag").error(), "program not found");
  EXPECT_FALSE(run_command("'open"));
}

}  // namespace
}  // namespace kovel::system_monitor
