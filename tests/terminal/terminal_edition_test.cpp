// The terminal commands in their own edition, with real shells in real
// pseudo terminals: sizes, signals, environment, folders, the end of a
// session, input that is not read, output that is not taken, and where the
// output goes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>

#include "config/start_address.h"
#include "platform/child_environment.h"
#include "support/environment.h"
#include "support/temporary_folder.h"
#include "terminal/terminal_calls.h"

namespace kovel::terminal {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::eventually;
using testing::TerminalCalls;
using namespace std::chrono_literals;

// What a failed call answers, whole, so that a comparison also catches a field too many.
json refusal(const std::string& text) { return {{"error", text}}; }

// Gone, or a zombie that nobody has collected yet.
bool is_running(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // The last bracket ends the name, which may itself hold brackets. In "12 (sh) S 1" it is at
  // index 6, and the state two further on, at 8.
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] != 'Z';
}

// A child of the process with that name, or 0.
pid_t child_named(pid_t parent, const std::string& name) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state;
    pid_t its_parent = 0;
    // The fields are split at white space, so this finds names without spaces only. The pid comes
    // from the file and not from the folder's name, as /proc/self also leads to a process. Entries
    // that are no process have no stat below them, and the first read fails.
    if (stat >> pid >> comm >> state >> its_parent && its_parent == parent && comm == "(" + name + ")")
      return static_cast<pid_t>(std::stol(pid));
  }
  return 0;
}

// Our own children: all of them, or those that have ended and were never collected.
enum class Children { all, zombies };
int children(Children which) {
  int zombies = 0;
  DIR* processes = opendir("/proc");
  // The entry "." leads to the system's own /proc/stat, whose first line has no bracket and is
  // skipped below. "self" is read as well, but is no child of ours and adds nothing.
  while (const dirent* entry = readdir(processes)) {
    std::ifstream in(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    const std::size_t name_end = line.rfind(')');
    char state = 0;
    long parent = 0;
    if (name_end == std::string::npos || std::sscanf(line.c_str() + name_end + 1, " %c %ld", &state, &parent) != 2)
      continue;
    // The comparison adds 1 or 0. With Children::all a zombie counts too, so a test that waits for
    // a number of children also waits until the ended ones are collected.
    zombies += parent == getpid() && (which == Children::all || state == 'Z');
  }
  closedir(processes);
  return zombies;
}

int zombie_children() { return children(Children::zombies); }

std::size_t entries_of(const char* folder) {
  // For /proc/self/fd the count includes the descriptor the iteration itself holds open. It is
  // there on each call, so two counts can be compared, but one alone is too high by one.
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

class TerminalEditionTest : public ::testing::Test {
 protected:
  // New for each test, so ids begin at 1 again. Its destructor kills the sessions started through
  // it and waits for their ends, which the tests that count children or descriptors rely on.
  TerminalCalls terminal_;
};

TEST_F(TerminalEditionTest, IsTheTerminalEdition) { EXPECT_TRUE(config::panel_gate(config::Panel::terminal)); }

TEST_F(TerminalEditionTest, IdsCountTheSessionsThatStartedOnly) {
  EXPECT_EQ(terminal_.call("pty_spawn", {{"shell", "/bin/sh"}}), json({{"id", 1}, {"shell", "/bin/sh"}}));
  EXPECT_EQ(terminal_.call("pty_kill", {{"id", 1}}), nullptr);

  const json missing = terminal_.call("pty_spawn", {{"shell", "/nonexistent/shell"}});
  // The folder in the middle of the message depends on who runs the test, so only its start and
  // end are compared. The bare name below fails with the same words as the path.
  EXPECT_TRUE(missing["error"].get<std::string>().starts_with("execve `/nonexistent/shell` in `")) << missing;
  EXPECT_TRUE(missing["error"].get<std::string>().ends_with("No such file or directory (os error 2)")) << missing;
  const json nowhere = terminal_.call("pty_spawn", {{"shell", "no-such-shell-here"}});
  EXPECT_TRUE(nowhere["error"].get<std::string>().starts_with("execve `no-such-shell-here` in `")) << nowhere;
  EXPECT_TRUE(nowhere["error"].get<std::string>().ends_with("No such file or directory (os error 2)")) << nowhere;

  // The id is 2 and not 4: the two failed starts in between took none.
  EXPECT_EQ(terminal_.call("pty_spawn", {{"shell", "sh"}}), json({{"id", 2}, {"shell", "sh"}}));
}

TEST_F(TerminalEditionTest, TheLastIdIsGivenOnceAndNeverWrapsOntoALiveSession) {
  (**terminal_.table()->lock("busy")).next_id = 0xFFFFFFFEu;
  // The table holds the id given last, so the session gets the one above it, the largest that 32
  // bits can hold. One more step would wrap to 0.
  EXPECT_EQ(terminal_.spawn(), 0xFFFFFFFFu);
  EXPECT_EQ(terminal_.call("pty_spawn", {{"shell", "/bin/sh"}}), refusal("no terminal id is left"));
  // The one child left is the session with the last id. A refused shell that had ended but was not
  // collected would still make it two.
  EXPECT_TRUE(eventually([] { return children(Children::all) == 1; })) << "the refused shell was ended";
  EXPECT_EQ(terminal_.run(0xFFFFFFFFu, "echo still here"), "still here");
  EXPECT_EQ(terminal_.call("pty_kill", {{"id", 0xFFFFFFFFu}}), nullptr);
}

TEST_F(TerminalEditionTest, ABrokenTableLockAnswersBusyAndEndsTheShellItStarted) {
  // The exception leaves the block while the lock is held, so the lock is given up by unwinding.
  // From then on locking the table fails, and the commands answer with the text for that. The
  // fixture's destructor also stops waiting when it cannot lock.
  try {
    auto held = terminal_.table()->lock("busy");
    throw std::runtime_error("a holder that fails");
  } catch (const std::runtime_error&) {
  }
  // One set of arguments serves both commands; the kill is not refused for the data it has no use
  // for.
  for (const char* command : {"pty_write", "pty_kill"})
    EXPECT_EQ(terminal_.call(command, {{"id", 1}, {"data", "x"}}), refusal("busy")) << command;
  EXPECT_EQ(terminal_.call("pty_spawn", {{"shell", "/bin/sh"}}), refusal("busy"));
  // No child at all, zombies included: the shell must be both ended and collected although the
  // table never took it in.
  EXPECT_TRUE(eventually([] { return children(Children::all) == 0; }));
}

TEST_F(TerminalEditionTest, AShellTextIsAProgramNeverACommandLine) {
  const kovel::testing::TemporaryFolder folder("kovel-terminal-");
  EXPECT_EQ(
      terminal_.call("pty_spawn", {{"shell", "sh -c 'touch X'"}, {"cwd", folder.path()}}),
      refusal("execve `sh -c 'touch X'` in `" + folder.path().string() + "`: No such file or directory (os error 2)"));
  // The first text has no slash and the second has, so both ways of finding a program are tried,
  // the search of the path and the direct path. The mark is absolute here, so it would show
  // wherever a shell was started.
  const std::string with_path = "sh -c 'touch " + (folder.path() / "Y").string() + "'";
  const json answer = terminal_.call("pty_spawn", {{"shell", with_path}, {"cwd", folder.path()}});
  EXPECT_TRUE(answer["error"].get<std::string>().starts_with("execve `" + with_path + "`")) << answer;
  // Time for a program started by mistake to leave its file; without the wait the checks below
  // could pass too early.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(folder.path() / "X"));
  EXPECT_FALSE(fs::exists(folder.path() / "Y"));
}

TEST_F(TerminalEditionTest, AShellIsAnAbsolutePathOrANameOnTheAbsoluteFoldersOfThePath) {
  // Programs planted in the folder the shell is to start in, each leaving a
  // mark when it runs; the path searches that folder through relative entries.
  const kovel::testing::TemporaryFolder folder("kovel-terminal-");
  const fs::path mark = folder / "ran";
  fs::create_directory(folder / "bin");
  for (const char* planted : {"bin/sh", "sh", "bin/kovel-planted"}) {
    std::ofstream(folder / planted) << "#!/bin/sh\ntouch '" << mark.string() << "'\nexec /bin/sh\n";
    fs::permissions(folder / planted, fs::perms::owner_all);
  }
  // Three relative entries come before the real ones: "bin", "." and an empty one, which by custom
  // also means the current folder. A search that honoured any of them would find a planted program
  // before the system's sh.
  const kovel::testing::ScopedEnvironment path({{"PATH", "bin:.::" + std::string(std::getenv("PATH"))}});
  const auto cannot_start = [&](const std::string& shell) {
    return refusal("execve `" + shell + "` in `" + folder.path().string() +
                   "`: No such file or directory (os error 2)");
  };
  // This leads to the real shell, so it would start if relative paths were accepted at all. The
  // other names lead to planted programs.
  const std::string relative_shell = fs::relative("/bin/sh", folder.path()).string();
  for (const std::string shell : {"bin/sh", "./sh", "./bin/../sh", relative_shell.c_str(), "kovel-planted"})
    EXPECT_EQ(terminal_.call("pty_spawn", {{"shell", shell}, {"cwd", folder.path()}}), cannot_start(shell)) << shell;

  // The same bare name as a planted program still starts, from an absolute folder later in the
  // path. The answer to the echo shows that the shell is up before the mark is looked for.
  const std::uint32_t id = terminal_.spawn({{"shell", "sh"}, {"cwd", folder.path()}});
  ASSERT_NE(id, 0u);
  EXPECT_EQ(terminal_.run(id, "echo started"), "started");
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(mark)) << "a planted program ran";
}

TEST_F(TerminalEditionTest, AbsentOrEmptyShellIsTheLoginShell) {
  passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  for (const json& args : {json::object(), json{{"shell", ""}}, json{{"shell", nullptr}}}) {
    // Called directly, since spawn() would fill in /bin/sh where the shell is absent and the case
    // would be lost.
    const json answer = terminal_.call("pty_spawn", args);
    EXPECT_EQ(answer["shell"], entry->pw_shell) << args;
    ASSERT_TRUE(answer.contains("id")) << answer;
    EXPECT_EQ(terminal_.call("pty_kill", {{"id", answer["id"]}}), nullptr);
  }
}

TEST_F(TerminalEditionTest, TheTerminalHasTheSizeAskedForWithinTheMinimums) {
  struct Case {
    json args;
    std::string size;  // as stty prints it: rows, then columns
  };
  // Absent values become 100 columns and 30 rows, each on its own: 120 columns alone give "30
  // 120". Values below 10 columns or 2 rows are raised to these, so 5 by 1 becomes "2 10".
  const Case cases[] = {
      {json::object(), "30 100"},           {{{"cols", 0}, {"rows", 0}}, "2 10"},
      {{{"cols", 5}, {"rows", 1}}, "2 10"}, {{{"cols", 300}, {"rows", 80}}, "80 300"},
      {{{"cols", 120}}, "30 120"},
  };
  for (const Case& test : cases) {
    const std::uint32_t id = terminal_.spawn(test.args);
    ASSERT_NE(id, 0u) << test.args;
    EXPECT_EQ(terminal_.run(id, "stty size"), test.size) << test.args;
  }
}

TEST_F(TerminalEditionTest, AResizeReachesTheShellWithItsSignal) {
  const std::uint32_t id = terminal_.spawn();
  (void)terminal_.write(id, "trap 'echo \"W\"\"INCH $(stty size)\"' WINCH\n");
  // The answer proves that the trap line before it has been carried out; a resize sent earlier
  // could arrive before the trap is set. The trap splits its word in two, so the echo of the typed
  // line cannot pass for its output.
  ASSERT_EQ(terminal_.run(id, "echo ready"), "ready");
  // Zero is raised to the minimums as at the start, hence "2 10" in the trap's output.
  EXPECT_EQ(terminal_.call("pty_resize", {{"id", id}, {"cols", 0}, {"rows", 0}}), nullptr);
  (void)terminal_.write(id, "\n");  // the shell runs its traps between commands
  EXPECT_TRUE(terminal_.wait_for_output(id, "WINCH 2 10"));
  EXPECT_EQ(terminal_.call("pty_resize", {{"id", id}, {"cols", 132}, {"rows", 43}}), nullptr);
  EXPECT_EQ(terminal_.run(id, "stty size"), "43 132");
  // A call that lacks a key is refused as a whole, and the columns it did give are not applied:
  // the size stays 43 by 132.
  EXPECT_EQ(terminal_.call("pty_resize", {{"id", id}, {"cols", 80}}),
            refusal("invalid args `rows` for command `pty_resize`: command pty_resize missing required key rows"));
  EXPECT_EQ(terminal_.run(id, "stty size"), "43 132");
}

TEST_F(TerminalEditionTest, ControlCInterruptsTheForegroundProgram) {
  const std::uint32_t id = terminal_.spawn();
  // The marker line runs this inside $( ), where $$ still gives the pid of the session's shell and
  // not that of the subshell.
  const pid_t shell = std::stoi(terminal_.run(id, "echo $$"));
  (void)terminal_.write(id, "sleep 30\n");
  pid_t sleeping = 0;
  // The key must not be sent before the sleep runs, or it would only interrupt the shell at its
  // prompt.
  ASSERT_TRUE(eventually([&] { return (sleeping = child_named(shell, "sleep")) != 0; }));
  (void)terminal_.write(id, "\x03");
  // The terminal turns the byte 3 into SIGINT for the foreground programs. Had the sleep gone on
  // for its 30 seconds, this answer would miss the limit of 5.
  EXPECT_EQ(terminal_.run(id, "echo after"), "after");
  EXPECT_FALSE(is_running(sleeping));
}

TEST_F(TerminalEditionTest, TheShellHasOurEnvironmentWithTheTerminalsOwnVariables) {
  const kovel::testing::ScopedEnvironment ours({{"TERM", std::string("dumb")},
                                                {"LINES", std::string("5")},
                                                {"COLUMNS", std::string("7")},
                                                {"term", std::string("lower case is another name")},
                                                {"WEBKIT_DISABLE_COMPOSITING_MODE", std::nullopt},
                                                {"WEBKIT_DISABLE_DMABUF_RENDERER", std::string("0")}});
  // As start-up sets them for the engine.
  ASSERT_TRUE(platform::set_own_variable("WEBKIT_DISABLE_COMPOSITING_MODE", "1"));
  // Both switches are now 1 in our own process. The shell must see what was there before: nothing
  // for the first, and 0 for the second.
  ASSERT_TRUE(platform::set_own_variable("WEBKIT_DISABLE_DMABUF_RENDERER", "1"));
  const std::uint32_t id = terminal_.spawn();
  EXPECT_EQ(terminal_.run(id, "echo $TERM $COLORTERM $TERM_PROGRAM"), "xterm-256color truecolor KovelTerminal");
  // The form ${NAME-none} gives "none" only for a variable that is not set; an empty one would
  // print nothing.
  EXPECT_EQ(terminal_.run(id, "echo ${LINES-none} ${COLUMNS-none}"), "none none");
  EXPECT_EQ(terminal_.run(id, "echo $term"), "lower case is another name");
  EXPECT_EQ(terminal_.run(id, "echo ${WEBKIT_DISABLE_COMPOSITING_MODE-unset} ${WEBKIT_DISABLE_DMABUF_RENDERER-unset}"),
            "unset 0")
      << "the engine's switches are ours alone";
}

TEST_F(TerminalEditionTest, TheShellStartsInTheFolderAskedForElseAtHome) {
  const kovel::testing::TemporaryFolder home("kovel-home-");
  const kovel::testing::TemporaryFolder work("kovel-work-");
  std::ofstream(work.path() / "a-file") << "x";
  // "lnk/.." is where the kernel goes from lnk's target: inner, not work.
  fs::create_directories(work.path() / "inner" / "deep");
  fs::create_directory_symlink(work.path() / "inner" / "deep", work.path() / "lnk");
  const kovel::testing::ScopedEnvironment at_home({{"HOME", home.path().string()}});
  // Relative to the folder the tests run in, which is where a relative folder is taken from.
  const fs::path relative = fs::relative(work.path(), fs::current_path());
  struct Case {
    json cwd;
    std::string folder;
  };
  // "lnk/.." must give inner, the parent of the link's target; removing the two parts as text
  // would give work. A link alone keeps its name. What is no folder falls back to home, even
  // "a-file/..", which shortened as text would be work.
  const Case cases[] = {
      {work.path().string(), work.path().string()},
      {relative.string(), work.path().string()},
      {(work.path() / "lnk" / "..").string(), (work.path() / "inner").string()},
      {(relative / "lnk" / "..").string(), (work.path() / "inner").string()},
      {(work.path() / "lnk").string(), (work.path() / "lnk").string()},
      {(work.path() / "a-file").string(), home.path().string()},
      {(work.path() / "missing").string(), home.path().string()},
      {(work.path() / "a-file" / "..").string(), home.path().string()},
      {nullptr, home.path().string()},
  };
  for (const Case& test : cases) {
    const std::uint32_t id = terminal_.spawn({{"cwd", test.cwd}});
    // Plain pwd shows the name the shell was given for its folder, links included, and pwd -P the
    // folder it is really in. Checking both catches a right name set over a wrong folder.
    EXPECT_EQ(terminal_.run(id, "pwd"), test.folder) << test.cwd;
    EXPECT_EQ(terminal_.run(id, "pwd -P"), fs::canonical(test.folder).string()) << test.cwd;
  }
  const kovel::testing::ScopedEnvironment homeless({{"HOME", std::nullopt}});
  const fs::path passwd_home = getpwuid(getuid())->pw_dir;
  // Without HOME the account's own home serves if it is a folder, and otherwise the folder the
  // program itself is in.
  const std::string fallback =
      fs::is_directory(passwd_home) ? passwd_home.lexically_normal().string() : fs::current_path().string();
  const std::uint32_t id = terminal_.spawn();
  EXPECT_EQ(terminal_.run(id, "pwd"), fallback);
}

TEST_F(TerminalEditionTest, AShellThatExitsEndsItsOutputAndIsCollectedButStaysListed) {
  const std::uint32_t id = terminal_.spawn();
  ASSERT_EQ(terminal_.run(id, "echo ready"), "ready");
  (void)terminal_.write(id, "exit 3\n");
  ASSERT_TRUE(terminal_.wait_for_exit(id));
  // No kill has been sent yet, so the shell is collected because it ended and not because it was
  // asked to.
  EXPECT_TRUE(eventually([] { return zombie_children() == 0; }));
  EXPECT_EQ(terminal_.count("pty-exit", id), 1u);
  // The session keeps its id until it is killed, so a resize still succeeds. What a write answers
  // at this point is left open, except that the id is known.
  EXPECT_EQ(terminal_.call("pty_resize", {{"id", id}, {"cols", 90}, {"rows", 20}}), nullptr);
  EXPECT_NE(terminal_.write(id, "echo"), refusal("no such terminal"));
  EXPECT_EQ(terminal_.call("pty_kill", {{"id", id}}), nullptr);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(terminal_.count("pty-exit", id), 1u) << "pty-exit comes once";
}

TEST_F(TerminalEditionTest, AShellThatExitsBeforeAProgramOfItsSessionIsCollectedOnceThatEnds) {
  const std::uint32_t id = terminal_.spawn();
  (void)terminal_.write(id, "sleep 1 </dev/null >/dev/null 2>&1 &\n");
  // The sleep has none of its streams on the terminal, so the session's output can end with the
  // shell while the sleep runs on. Its pid is asked for before the shell is told to exit.
  const pid_t child = std::stoi(terminal_.run(id, "echo $!"));
  (void)terminal_.write(id, "exit\n");
  ASSERT_TRUE(terminal_.wait_for_exit(id));
  EXPECT_TRUE(eventually([&] { return !is_running(child); }, 5000ms));
  EXPECT_TRUE(eventually([] { return zombie_children() == 0; }, 3000ms)) << "the shell is collected without a kill";
  EXPECT_EQ(terminal_.call("pty_kill", {{"id", id}}), nullptr);
}

TEST_F(TerminalEditionTest, KillEndsAShellThatIgnoresItsSignalsAndItsBackgroundChild) {
  const std::uint32_t id = terminal_.spawn();
  (void)terminal_.write(id, "trap '' HUP TERM INT\n");
  const pid_t shell = std::stoi(terminal_.run(id, "echo $$"));
  (void)terminal_.write(id, "sleep 1000 &\n");
  // A signal ignored by a shell is ignored by the programs it starts too, so neither of the two
  // ends on a hang-up, SIGTERM or SIGINT.
  const pid_t child = std::stoi(terminal_.run(id, "echo $!"));
  ASSERT_TRUE(is_running(shell));
  ASSERT_TRUE(is_running(child));

  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(terminal_.call("pty_kill", {{"id", id}}), nullptr);
  // The shell ignores the gentler signals, so a call that waited for its end would be held up. The
  // end itself is awaited separately below, with up to 6 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms) << "kill does not wait for the shell";
  EXPECT_TRUE(terminal_.wait_for_exit(id));
  EXPECT_TRUE(eventually([&] { return !is_running(shell) && !is_running(child); }, 6000ms));
  EXPECT_TRUE(eventually([] { return zombie_children() == 0; }));
}

// The running processes of the program at that path, whoever started them.
std::vector<pid_t> running(const fs::path& program) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code failure;
    // The form with an error code does not throw where the link cannot be read, as for entries
    // that are no process or belong to another user.
    const fs::path executable = fs::read_symlink(entry.path() / "exe", failure);
    // The path is compared first for a reason: "self" has a readable link too, to the test
    // program, and turning that name into a number would throw.
    if (!failure && executable == program && is_running(std::stoi(entry.path().filename().string())))
      found.push_back(std::stoi(entry.path().filename().string()));
  }
  return found;
}

TEST_F(TerminalEditionTest, KillEndsEveryProgramOfTheSessionAlsoThoseStartedWhileItEnds) {
  const kovel::testing::TemporaryFolder folder("kovel-terminal-");
  const fs::path program = folder / "kovel-sleeper";
  // A copy under a path of its own, so that running() finds this test's programs and not a sleep
  // started by something else.
  fs::copy_file("/bin/sleep", program);
  const std::string sleeper = "'" + program.string() + "' 1000";
  struct Case {
    std::string what;
    std::string typed;
  };
  // In the first case new programs appear between looking for the session's members and signalling
  // them, so one pass may not be enough. In the second the shell is gone, and the programs must be
  // found without it.
  const Case cases[] = {
      {"a shell that ignores its hang-up and keeps starting programs",
       "trap '' HUP; while :; do " + sleeper + " & done\n"},
      {"programs that ignore the hang-up, left behind by a shell that has ended",
       "trap '' HUP; " + sleeper + " & " + sleeper + " & exit\n"},
  };
  for (const Case& test : cases) {
    const std::uint32_t id = terminal_.spawn();
    (void)terminal_.write(id, test.typed);
    // At least two, so that ending just one program of the session is not enough to pass.
    ASSERT_TRUE(eventually([&] { return running(program).size() >= 2; })) << test.what;
    EXPECT_EQ(terminal_.call("pty_kill", {{"id", id}}), nullptr);
    EXPECT_TRUE(eventually([&] { return running(program).empty(); }, 6000ms))
        << test.what << ": " << running(program).size() << " left running";
    // After a failure the rest is ended here, or it would count towards the next case, which looks
    // for the same program.
    for (const pid_t left : running(program)) ::kill(left, SIGKILL);
  }
}

TEST_F(TerminalEditionTest, AKilledSessionIsGone) {
  const std::uint32_t id = terminal_.spawn();
  EXPECT_EQ(terminal_.call("pty_kill", {{"id", id}}), nullptr);
  // Killing is the one command that accepts an id no longer known, so a page may send it twice.
  // Writing and resizing are refused, for an ended session as for the number 77, which was never
  // given.
  EXPECT_EQ(terminal_.call("pty_kill", {{"id", id}}), nullptr);
  EXPECT_EQ(terminal_.write(id, "echo\n"), refusal("no such terminal"));
  EXPECT_EQ(terminal_.call("pty_resize", {{"id", id}, {"cols", 80}, {"rows", 24}}), refusal("no such terminal"));
  EXPECT_EQ(terminal_.write(77, "echo\n"), refusal("no such terminal"));
  // The end is still reported to the page although the id was let go before.
  EXPECT_TRUE(terminal_.wait_for_exit(id));
}

TEST_F(TerminalEditionTest, ACharacterSplitBetweenTwoWritesArrivesWhole) {
  const std::uint32_t id = terminal_.spawn();
  (void)terminal_.write(id, "printf '<\\342\\202'; sleep 0.3; printf '\\254>\\n'\n");
  // The euro sign is the bytes 342 202 254 in octal. The pause puts the third into a later read,
  // so the first two must be held back until it comes. The echoed line has the digits only and
  // cannot match.
  ASSERT_TRUE(terminal_.wait_for_output(id, "<\u20AC>"));
  EXPECT_EQ(terminal_.output(id).find("\uFFFD"), std::string::npos);
}

TEST_F(TerminalEditionTest, InputThatIsNotReadIsQueuedUpToItsLimit) {
  const std::uint32_t id = terminal_.spawn();
  (void)terminal_.write(id, "sleep 30\n");
  const std::string mebibyte(input_queue_limit, 'a');
  const auto asked = std::chrono::steady_clock::now();
  // The sleep reads nothing, so a write of the full limit is accepted and stays queued for the
  // most part. A second one of the same size no longer fits.
  EXPECT_EQ(terminal_.write(id, mebibyte), nullptr);
  EXPECT_EQ(terminal_.write(id, mebibyte), refusal("the terminal's input is full: its program is not reading"));
  // Neither write waits for the program to read; the sleep would hold them for 30 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  EXPECT_EQ(terminal_.call("pty_kill", {{"id", id}}), nullptr);
}

TEST_F(TerminalEditionTest, OutputWaitsForThePagesToTakeIt) {
  terminal_.backend().hold_deliveries();
  // A program that prints without end takes the shell's place, so the output stops only when it is
  // held back.
  const std::uint32_t id = terminal_.spawn({{"shell", "yes"}});
  ASSERT_TRUE(eventually([&] { return terminal_.count("pty-data", id) >= events_in_flight_limit; }));
  std::this_thread::sleep_for(200ms);
  // Exactly the limit: after the wait any event sent beyond it would show here.
  EXPECT_EQ(terminal_.count("pty-data", id), std::size_t{events_in_flight_limit});
  terminal_.backend().release_deliveries();
  // Ten times the limit cannot come from a single release of what was held, so events are being
  // counted off as they are taken and the output keeps flowing.
  EXPECT_TRUE(eventually([&] { return terminal_.count("pty-data", id) > 10 * events_in_flight_limit; }));
  EXPECT_EQ(terminal_.call("pty_kill", {{"id", id}}), nullptr);
  EXPECT_TRUE(terminal_.wait_for_exit(id));
}

TEST_F(TerminalEditionTest, OutputReachesOnlyThePagesThatMayCallTheTerminal) {
  const std::string start(config::start_url);
  ASSERT_TRUE(terminal_.backend().navigate("private-b", start));
  const std::uint32_t id = terminal_.spawn();
  ASSERT_EQ(terminal_.run(id, "echo one"), "one");
  // The run above waited for the main window only, so the other window's copy is awaited by
  // itself.
  EXPECT_TRUE(eventually([&] { return terminal_.output(id, "private-b").find("one") != std::string::npos; }));

  ASSERT_TRUE(terminal_.backend().navigate("private-b", "https://elsewhere.example/"));
  ASSERT_EQ(terminal_.run(id, "echo two"), "two");
  // Time for an event sent to the other window by mistake to arrive, as its absence is what is
  // checked.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(terminal_.output(id, "private-b").find("two"), std::string::npos);
}

TEST_F(TerminalEditionTest, OnlyTheOwnPageStartsTypesIntoResizesAndEndsShells) {
  // The second window shows the very same start address, so the address alone does not let a page
  // call.
  ASSERT_TRUE(terminal_.backend().navigate("private-b", std::string(config::start_url)));
  const std::uint32_t id = terminal_.spawn({{"cols", 100}, {"rows", 30}});
  ASSERT_EQ(terminal_.run(id, "stty size"), "30 100");
  const std::pair<std::string, json> calls[] = {
      {"pty_spawn", {{"shell", "/bin/sh"}}},
      {"pty_write", {{"id", id}, {"data", "exit\n"}}},
      {"pty_resize", {{"id", id}, {"cols", 10}, {"rows", 2}}},
      {"pty_kill", {{"id", id}}},
      {"pty_kill", {{"id", 99}}},
  };
  // The kill of 99 is refused as well, although an unknown id is accepted from the application's
  // page: who calls is checked before the id is looked up.
  for (const auto& [command, args] : calls)
    EXPECT_EQ(terminal_.call(command, args, "private-b"), refusal("terminal: not the application's own page"))
        << command << " " << args;
  // One answer covers three refused calls: the typed exit and the kill would have ended the shell,
  // and the resize would have given "2 10".
  EXPECT_EQ(terminal_.run(id, "stty size"), "30 100") << "the shell lives on at its size";
  EXPECT_EQ(terminal_.spawn(), id + 1) << "no refused call took an id";
}

TEST_F(TerminalEditionTest, MistypedArgumentsAreRefusedBeforeAnythingStarts) {
  // A number beyond 16 bits is refused and not cut down, which would have turned 70000 into 4464
  // columns.
  EXPECT_EQ(terminal_.call("pty_spawn", {{"cols", 70000}}),
            refusal("invalid args `cols` for command `pty_spawn`: expected an integer from 0 to 65535, found 70000"));
  EXPECT_EQ(terminal_.call("pty_spawn", {{"shell", 5}}),
            refusal("invalid args `shell` for command `pty_spawn`: expected a string, found a number"));
  // The first 40 characters end just before the quote that closes the command's name; the reason
  // after it is not compared.
  EXPECT_EQ(terminal_.call("pty_write", {{"id", -1}, {"data", ""}})["error"].get<std::string>().substr(0, 40),
            "invalid args `id` for command `pty_write");
  EXPECT_EQ(terminal_.spawn(), 1u) << "no refused call took an id";
}

TEST_F(TerminalEditionTest, ManySessionsLeaveNoDescriptorOrThreadBehind) {
  // Both counts are taken before the first session, and the end must match them exactly.
  const std::size_t descriptors = entries_of("/proc/self/fd");
  const std::size_t threads = entries_of("/proc/self/task");
  for (int round = 0; round < 50; ++round) {
    const std::uint32_t id = terminal_.spawn();
    ASSERT_NE(id, 0u);
    ASSERT_EQ(terminal_.call("pty_kill", {{"id", id}}), nullptr);
  }
  EXPECT_TRUE(eventually(
      [&] {
        (void)terminal_.call("pty_kill", {{"id", 0}});  // lets go of the sessions that have ended
        // An ended session may hold its descriptors and threads until the table is next used, so
        // each round first sends a kill for id 0, which no session here has, and then counts
        // again.
        return entries_of("/proc/self/fd") == descriptors && entries_of("/proc/self/task") == threads;
      },
      10000ms))
      << entries_of("/proc/self/fd") << " descriptors, " << entries_of("/proc/self/task") << " threads";
  EXPECT_EQ(zombie_children(), 0);
}

TEST_F(TerminalEditionTest, ShellsListTheLoginShellFirst) {
  const json shells = terminal_.call("pty_shells")["shells"];
  ASSERT_FALSE(shells.empty());
  EXPECT_EQ(shells[0]["path"], getpwuid(getuid())->pw_shell);
  // A path from the list must be accepted as it stands by the command that starts a shell.
  const json started = terminal_.call("pty_spawn", {{"shell", shells[0]["path"]}});
  EXPECT_TRUE(started.contains("id")) << started;
}

}  // namespace
}  // namespace kovel::terminal
