// The shell list over fixture shells files, and what a shell starts with.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "support/temporary_folder.h"
#include "terminal/session_environment.h"
#include "terminal/shells.h"

namespace kovel::terminal {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A fixture object is built for each test, so each one starts with an empty folder of its own and
// no test sees the programs or the list of another.
class ShellsTest : public ::testing::Test {
 protected:
  // An executable file under the folder.
  std::string program(const std::string& relative, mode_t mode = 0755) {
    const fs::path path = folder_.path() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    // The mode is set after the file is written, since a new file takes its mode from the umask
    // and would not be executable.
    chmod(path.c_str(), mode);
    return path.string();
  }
  fs::path shells_file(const std::string& text) {
    const fs::path path = folder_.path() / "shells";
    std::ofstream(path) << text;
    return path;
  }
  json entry(const std::string& id, const std::string& path) {
    return {{"id", id}, {"name", "shell-" + id}, {"path", path}};
  }

  kovel::testing::TemporaryFolder folder_{"kovel-shells-"};
};

// The login shell is the last line of the file, yet comes first and is not repeated there. The
// comment, the empty line and the spaces around fish leave no trace.
TEST_F(ShellsTest, TheLoginShellComesFirstThenTheFileInItsOrder) {
  const std::string bash = program("bin/bash");
  const std::string zsh = program("bin/zsh");
  const std::string fish = program("usr/bin/fish");
  const auto file = shells_file("# shells\n\n" + zsh + "\n  " + fish + "  \n" + bash + "\n");
  EXPECT_EQ(shell_entries(bash, file), json::array({entry("bash", bash), entry("zsh", zsh), entry("fish", fish)}));
}

TEST_F(ShellsTest, LeavesOutWhatCannotServeAndListsEachProgramOnce) {
  const std::string dash = program("usr/bin/dash");
  // Two names for one program: the link comes later in the file than its target and adds no entry,
  // nor does the second line with dash itself.
  fs::create_symlink(dash, folder_.path() / "sh");
  const std::string not_executable = program("bin/ksh", 0644);
  const std::string nologin = program("sbin/nologin");
  const std::string falsity = program("bin/false");
  const auto file =
      shells_file(dash + "\n" + (folder_.path() / "sh").string() + "\n" + not_executable + "\n" + nologin + "\n" +
                  falsity + "\n" + (folder_.path() / "missing").string() + "\nrelative/sh\n" + dash + "\n");
  const std::string login = (folder_.path() / "login-shell-that-is-not-there").string();
  // A login shell is listed even when its file does not exist, while a missing path from the file
  // is dropped. With dash as the login shell, its own lines and the link add nothing.
  EXPECT_EQ(shell_entries(login, file),
            json::array({entry("login-shell-that-is-not-there", login), entry("dash", dash)}));
  EXPECT_EQ(shell_entries(dash, file), json::array({entry("dash", dash)}));
}

TEST_F(ShellsTest, PowerShellKeepsItsOwnIdNameAndArgument) {
  const std::string pwsh = program("opt/microsoft/powershell/7/pwsh");
  // Index 1, because the login shell takes index 0.
  EXPECT_EQ(shell_entries("/bin/sh", shells_file(pwsh + "\n"))[1],
            json({{"id", "pwsh"}, {"name", "shell-ps7"}, {"path", pwsh}}));
  EXPECT_EQ(shell_argument(pwsh), "-NoLogo");
  // The name is matched without regard to case, but as a whole: pwsh.sh gets no argument.
  EXPECT_EQ(shell_argument("/usr/local/bin/PWSH"), "-NoLogo");
  EXPECT_EQ(shell_argument("/bin/bash"), std::nullopt);
  EXPECT_EQ(shell_argument("pwsh.sh"), std::nullopt);
}

TEST_F(ShellsTest, AMissingShellsFileLeavesTheLoginShellAlone) {
  EXPECT_EQ(shell_entries("/bin/sh", folder_.path() / "none"), json::array({entry("sh", "/bin/sh")}));
}

TEST(SessionEnvironmentTest, OursWithTheTerminalsVariablesSetLast) {
  // Names are compared with their case, so TERM and LINES go while term and Lines stay in place.
  // An entry without an equals sign is dropped. LINES and COLUMNS are not set again, and the new
  // variables follow in a fixed order.
  const std::vector<std::string> ours = {"PATH=/usr/bin",  "TERM=dumb",  "LINES=5",        "COLUMNS=7", "term=kept",
                                         "PWD=/elsewhere", "Lines=kept", "no-equals-sign", "COLORTERM="};
  EXPECT_EQ(session_environment(ours, "/work"),
            (std::vector<std::string>{"PATH=/usr/bin", "term=kept", "Lines=kept", "PWD=/work", "TERM=xterm-256color",
                                      "COLORTERM=truecolor", "TERM_PROGRAM=KovelTerminal"}));
}

}  // namespace
}  // namespace kovel::terminal
