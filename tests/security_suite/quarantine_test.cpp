// The quarantine's parts: the name a file is kept under, reading only
// regular files once, the private folder and its copies, and writing a file
// back without ever going through what was planted at its place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "config/build_settings.h"
#include "security_suite/fixture_folder.h"
#include "security_suite/quarantine.h"
#include "support/environment.h"

namespace kovel::security_suite {
namespace {

namespace fs = std::filesystem;
using kovel::testing::ScopedEnvironment;
using testing::FixtureFolder;
using testing::mode_of;
using testing::read_bytes;

TEST(QuarantineName, IsTheLastComponentAndNeverAimsAtAFolder) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/home/u/eicar.com", "eicar.com"},
      {"eicar.com", "eicar.com"},
      {"d/x/", "x"},
      {"d/x/.", "x"},
      {"d/x/./", "x"},
      {"d/x//.//", "x"},
      {"d/..", "file"},
      {"..", "file"},
      {".", "file"},
      {"/", "file"},
      {"", "file"},
      {"d/caf\xe9", "file"},
      {"d/.hidden", ".hidden"},
      {"d/...", "..."},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(quarantine_name(path), name) << path;
}

TEST(ReadQuarantined, ReadsRegularFilesOnlyAndNeverWaits) {
  const FixtureFolder folder;
  EXPECT_EQ(*read_quarantined(folder.write("plain", "bytes")), "bytes");
  EXPECT_EQ(*read_quarantined(folder.write("empty", "")), "");
  const fs::path refused[] = {folder / "missing", folder.path(), folder.fifo("pipe"), "/dev/zero"};
  for (const fs::path& path : refused) {
    const auto read = read_quarantined(path);
    ASSERT_FALSE(read) << path;
    EXPECT_EQ(read.error(), "cannot read file");
  }
}

class QuarantineFolderTest : public ::testing::Test {
 protected:
  fs::path folder() const { return data_ / "data" / std::string(config::identifier) / "quarantine"; }

  FixtureFolder data_;
  ScopedEnvironment data_home_{{{"XDG_DATA_HOME", (data_ / "data").string()}}};
};

TEST_F(QuarantineFolderTest, LiesUnderTheUsersDataFolder) {
  EXPECT_EQ(*quarantine_folder(), folder());
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') GTEST_SKIP() << "HOME is no absolute path";
  const fs::path fallback = fs::path(home) / ".local/share" / std::string(config::identifier) / "quarantine";
  {
    const ScopedEnvironment unset({{"XDG_DATA_HOME", std::nullopt}});
    EXPECT_EQ(*quarantine_folder(), fallback);
  }
  const ScopedEnvironment relative({{"XDG_DATA_HOME", std::string("relative/data")}});
  EXPECT_EQ(*quarantine_folder(), fallback) << "a relative one is no base";
}

TEST_F(QuarantineFolderTest, KeepsPrivateCopiesWithoutExecuteBits) {
  ASSERT_TRUE(keep_copy("eicar.com", "first"));
  ASSERT_TRUE(keep_copy("eicar.com", "second"));
  EXPECT_EQ(mode_of(folder()), 0700u);
  EXPECT_EQ(mode_of(folder() / "eicar.com"), 0600u);
  EXPECT_EQ(read_bytes(folder() / "eicar.com"), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1) << "no temporary left";
}

TEST_F(QuarantineFolderTest, RefusesAFolderThatOthersCouldSwap) {
  fs::create_directories(folder());
  fs::permissions(folder(), fs::perms::all);
  EXPECT_FALSE(keep_copy("eicar.com", "bytes")) << "writable by others";
  fs::remove(folder());
  const FixtureFolder elsewhere;
  fs::create_directory_symlink(elsewhere.path(), folder());
  EXPECT_FALSE(keep_copy("eicar.com", "bytes")) << "a link";
  EXPECT_FALSE(fs::exists(elsewhere / "eicar.com"));
}

TEST(WriteBack, CreatesOrReplacesTheWholeFile) {
  const FixtureFolder folder;
  ASSERT_TRUE(write_back(folder / "new", "content"));
  EXPECT_EQ(read_bytes(folder / "new"), "content");

  const fs::path existing = folder.write("existing", "a much longer text than the restored one");
  fs::permissions(existing, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(write_back(existing, "short"));
  EXPECT_EQ(read_bytes(existing), "short");
  EXPECT_EQ(mode_of(existing), 0640u) << "the file keeps its permissions";

  ASSERT_TRUE(write_back(folder / "existing", ""));
  EXPECT_EQ(read_bytes(existing), "");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2)
      << "no temporary left";
}

TEST(WriteBack, NeverWritesThroughWhatWasPlantedAtTheOriginal) {
  const FixtureFolder folder;
  const fs::path target = folder.write("target", "untouched");
  fs::create_symlink(target, folder / "link");
  EXPECT_FALSE(write_back(folder / "link", "content"));
  EXPECT_TRUE(fs::is_symlink(folder / "link"));
  EXPECT_EQ(read_bytes(target), "untouched");

  EXPECT_FALSE(write_back(folder.fifo("pipe"), "content")) << "a FIFO, without waiting for a reader";
  fs::create_directory(folder / "dir");
  EXPECT_FALSE(write_back(folder / "dir", "content"));
  EXPECT_FALSE(write_back(folder / "gone/file", "content")) << "its folder is not made";
  EXPECT_FALSE(fs::exists(folder / "gone"));
  EXPECT_FALSE(write_back(folder.path().string() + "/", "content"));
}

}  // namespace
}  // namespace kovel::security_suite
