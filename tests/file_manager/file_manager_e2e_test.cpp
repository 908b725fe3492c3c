// The file manager driven from a real page of the platform in the shell of
// a file-manager test build: the page's calls reach the commands through
// the bridge, the admission and the own-page check, and change real files.
#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

#include "e2e/shell_scenario.h"
#include "support/temporary_folder.h"

namespace kovel::e2e {
namespace {

using nlohmann::json;

class FileManagerScenario : public ShellScenarioFixture {};

// The page works through a fixed series of calls and publishes the answers in order, so each index
// below stands for one step, and later steps build on the files that earlier ones made.
TEST_F(FileManagerScenario, ThePageBrowsesAndChangesFilesThroughTheCommands) {
  const testing::TemporaryFolder folder("kovel-fm-e2e-");
  ASSERT_FALSE(folder.path().empty());
  const std::string root = folder.path().string();
  std::ofstream(folder.path() / "hello.txt") << "hello from disk";
  ASSERT_NO_FATAL_FAILURE(launch("file-manager.html?folder=" + root));
  const auto answers = result("file-manager");
  // The length is checked before any indexing, because reading a const json array past its end is
  // undefined.
  ASSERT_TRUE(answers && answers->is_array() && answers->size() == 13) << (answers ? answers->dump() : "no result");
  const json& a = *answers;

  EXPECT_EQ(a[0]["ok"]["sep"], "/");
  EXPECT_EQ(a[0]["ok"]["drives"][0]["path"], "/");
  EXPECT_EQ(a[1], json({{"ok", {{"path", root + "/Projects"}}}}));
  EXPECT_EQ(a[2], json({{"ok", {{"path", root + "/Projects/notes.txt"}}}}));
  // The name was taken by the step before, so the new file gets a number, placed before the
  // extension.
  EXPECT_EQ(a[3], json({{"ok", {{"path", root + "/Projects/notes (2).txt"}}}}));
  EXPECT_EQ(a[4], json({{"ok", {{"path", root + "/Projects/plan.md"}}}}));
  EXPECT_EQ(a[5], json({{"error", "invalid name"}}));
  // Two entries, not three: notes (2).txt is gone by now and plan.md is there.
  ASSERT_EQ(a[6]["ok"]["entries"].size(), 2u) << a[6];
  EXPECT_EQ(a[6]["ok"]["entries"][0]["name"], "notes.txt");
  EXPECT_EQ(a[6]["ok"]["entries"][1]["ext"], "md");
  EXPECT_EQ(a[6]["ok"]["parent"], root);
  EXPECT_EQ(a[7], json({{"ok", {{"kind", "text"}, {"text", "hello from disk"}, {"truncated", false}}}}));
  ASSERT_EQ(a[8]["ok"]["entries"].size(), 1u) << a[8];
  EXPECT_EQ(a[8]["ok"]["entries"][0]["path"], root + "/Projects/plan.md");
  EXPECT_EQ(a[8]["ok"]["complete"], true);
  EXPECT_EQ(a[9], json({{"ok", {{"done", 1}}}}));
  EXPECT_EQ(a[10], json({{"ok", {{"done", 1}}}}));
  // 15 is the length of "hello from disk", so the other two files counted add no bytes.
  EXPECT_EQ(a[11]["ok"]["contains"], json({{"bytes", 15}, {"dirs", 0}, {"files", 3}}));
  EXPECT_EQ(a[12], json({{"error", "invalid args `path` for command `fm_list`: expected a string, found a number"}}));

  // The answers are the page's word; these checks look at the disk itself. Projects was taken, so
  // the second folder became Projects (2).
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "Projects (2)/plan.md"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "Projects/hello.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "hello.txt"));
}

TEST_F(FileManagerScenario, APageActsOnTheEntryItsListingNamedNeverOneThatLooksAlike) {
  const testing::TemporaryFolder folder("kovel-fm-e2e-");
  ASSERT_FALSE(folder.path().empty());
  const std::string root = folder.path().string();
  // A lone 0xFF byte is not UTF-8, while EF BF BD is the UTF-8 form of U+FFFD. Replacing bad bytes
  // with U+FFFD alone would show both names as the same text.
  std::ofstream(folder.path() / "a\xff") << "byte";
  std::ofstream(folder.path() / "a\xEF\xBF\xBD") << "replacement";
  ASSERT_NO_FATAL_FAILURE(launch("file-manager-names.html?folder=" + root));
  const auto answers = result("file-manager-names");
  ASSERT_TRUE(answers && answers->is_array() && answers->size() == 4) << (answers ? answers->dump() : "no result");
  const json& a = *answers;

  ASSERT_EQ(a[0]["ok"]["entries"].size(), 2u) << a[0];
  EXPECT_NE(a[0]["ok"]["entries"][0]["path"], a[0]["ok"]["entries"][1]["path"]);
  EXPECT_EQ(a[1], json({{"ok", {{"done", 1}}}}));
  // This path is refused instead of being matched to whichever file looks like it.
  EXPECT_EQ(a[2], json({{"error", "invalid path"}}));
  ASSERT_EQ(a[3]["ok"]["entries"].size(), 1u) << a[3];
  // A real U+FFFD is shown doubled, which is how the remaining entry can be told from the one that
  // went.
  EXPECT_EQ(a[3]["ok"]["entries"][0]["path"], root + "/a\uFFFD\uFFFD");

  EXPECT_FALSE(std::filesystem::exists(folder.path() / "a\xff"));
  std::ifstream kept(folder.path() / "a\xEF\xBF\xBD");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "replacement");
}

TEST_F(FileManagerScenario, AMoveFromAFileSystemWithoutATrashNeverLeavesACopy) {
  // The sources lie on /dev/shm, from which nothing can go to the trash; dest is an ordinary
  // temporary folder.
  const testing::TemporaryFolder no_trash("kovel-fm-e2e-", "/dev/shm");
  const testing::TemporaryFolder dest("kovel-fm-e2e-");
  ASSERT_FALSE(no_trash.path().empty() || dest.path().empty());
  std::ofstream(no_trash / "note.txt") << "note";
  std::filesystem::create_directory(no_trash / "album");
  std::ofstream(no_trash / "album/song.ogg") << "song";
  ASSERT_NO_FATAL_FAILURE(
      launch(fmt::format("file-manager-no-trash.html?file={}&folder={}&dest={}", (no_trash / "note.txt").string(),
                         (no_trash / "album").string(), dest.path().string())));
  const auto answers = result("file-manager-no-trash");
  ASSERT_TRUE(answers && answers->is_array() && answers->size() == 101) << (answers ? answers->dump() : "no result");
  // Each of the 101 answers must be the same refusal, so repeating the call does not get past it.
  for (const json& answer : *answers) EXPECT_EQ(answer, json({{"error", "this entry cannot be moved to the trash"}}));
  // A move across file systems copies first and trashes the source afterwards. A refusal that came
  // only at the second step could leave copies here.
  EXPECT_TRUE(std::filesystem::is_empty(dest.path())) << "nothing was copied";
  std::ifstream note(no_trash / "note.txt"), song(no_trash / "album/song.ogg");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(note), {}), "note");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(song), {}), "song");
}

}  // namespace
}  // namespace kovel::e2e
