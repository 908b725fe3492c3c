// The quarantine's parts: the name a file is kept under, reading only
// regular files once into a file without a name, copies that keep holes,
// the private folder and its copies, and writing a file back without ever
// going through what was planted at its place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "config/build_settings.h"
#include "platform/private_directory.h"
#include "platform/sparse_copy.h"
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

// The bytes kept, as a restore writes them.
std::string kept_text(const KeptBytes& kept) {
  // An anonymous memory file gives copy_to a real descriptor to write to, and it vanishes when out
  // is closed.
  const platform::UniqueFd out(::memfd_create("kept", MFD_CLOEXEC));
  if (!kept.copy_to(out.get())) return "(not written)";
  std::string bytes(kept.size(), '\0');
  // Reading at offset 0 does not depend on where copy_to left the file's position.
  const ssize_t got = ::pread(out.get(), bytes.data(), bytes.size(), 0);
  // A short read shortens the string and a failed one empties it, so either shows up as a mismatch
  // in the caller's comparison.
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return bytes;
}

// The bytes, kept as a quarantine keeps what it read.
KeptBytes kept(KeptStore& store, const FixtureFolder& folder, std::string_view bytes) {
  // Every call writes the same kept-source, so a later call replaces the file an earlier record
  // was read from. Callers can hold several records at once only because a record does not go back
  // to its source.
  return std::move(read_quarantined(folder.write("kept-source", bytes), store)).value();
}

std::uint64_t allocated_bytes(int file) {
  struct stat seen {};
  // On Linux st_blocks counts units of 512 bytes whatever the file system's block size, so 6144 of
  // them are 3 MiB. Holes take none, which is how the tests tell them from written zeros.
  return ::fstat(file, &seen) == 0 ? std::uint64_t(seen.st_blocks) * 512 : 0;
}

TEST(QuarantineName, IsTheLastComponentAndNeverAimsAtAFolder) {
  // Trailing slashes and "." components are skipped, so "d/x//.//" gives "x". What leaves no
  // usable name becomes "file": "..", the root, the empty path, and a lone \xe9, which is not
  // valid UTF-8. Three dots are an ordinary name and stay.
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
  KeptStore store(new_kept_file);
  EXPECT_EQ(kept_text(*read_quarantined(folder.write("plain", "bytes"), store)), "bytes");
  // An empty file is a successful read of zero bytes, not an error.
  EXPECT_EQ(read_quarantined(folder.write("empty", ""), store)->size(), 0u);
  fs::create_symlink(folder / "plain", folder / "link");
  EXPECT_EQ(kept_text(*read_quarantined(folder / "link", store)), "bytes") << "a link to a file is followed";
  // fifo() makes the pipe and returns its path, so this line also provides the plain "pipe" entry
  // in the refused list.
  fs::create_symlink(folder.fifo("pipe"), folder / "to-pipe");
  fs::create_symlink("/proc/self/pagemap", folder / "to-pagemap");
  // The entries below /proc report themselves as regular files, so a check of the file type alone
  // would let them through. /dev/zero would never come to an end, and a FIFO without a writer
  // would block a plain open.
  const fs::path refused[] = {folder / "missing", folder.path(),       folder / "pipe",      folder / "to-pipe",
                              "/dev/zero",        "/proc/self/status", folder / "to-pagemap"};
  for (const fs::path& path : refused) {
    const auto read = read_quarantined(path, store);
    ASSERT_FALSE(read) << path;
    EXPECT_EQ(read.error(), "cannot read file");
  }
}

class QuarantineFolderTest : public ::testing::Test {
 protected:
  // This only computes where the folder should lie; creating it is left to the code under test.
  fs::path folder() const { return data_ / "data" / std::string(config::identifier) / "quarantine"; }

  // data_ has to stay declared before data_home_, whose initializer uses its path. Destruction
  // runs the other way round, so the environment object ends while the folder object still lives.
  FixtureFolder data_;
  ScopedEnvironment data_home_{{{"XDG_DATA_HOME", (data_ / "data").string()}}};
};

TEST_F(QuarantineFolderTest, LiesUnderTheUsersDataFolder) {
  EXPECT_EQ(*quarantine_folder(), folder());
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') GTEST_SKIP() << "HOME is no absolute path";
  const fs::path fallback = fs::path(home) / ".local/share" / std::string(config::identifier) / "quarantine";
  {
    // nullopt takes the variable out of the environment. The inner block ends this override before
    // the relative value is set below.
    const ScopedEnvironment unset({{"XDG_DATA_HOME", std::nullopt}});
    EXPECT_EQ(*quarantine_folder(), fallback);
  }
  const ScopedEnvironment relative({{"XDG_DATA_HOME", std::string("relative/data")}});
  EXPECT_EQ(*quarantine_folder(), fallback) << "a relative one is no base";
}

// The descriptors of this process open on files that lay in folder.
std::vector<int> descriptors_in(const fs::path& folder) {
  std::vector<int> found;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code failed;
    const fs::path target = fs::read_symlink(entry.path(), failed);
    // Linux shows the link of a file without a name as its old folder, a made-up name and
    // "(deleted)". The parent path therefore still matches, though no such entry can be listed.
    if (!failed && target.parent_path() == folder) found.push_back(std::stoi(entry.path().filename()));
  }
  return found;
}

// The bytes read are what a restore gives back, whatever the file holds
// since; nobody can open them by a name, and one file holds every record's.
TEST_F(QuarantineFolderTest, KeepsTheBytesReadInOneFileWithoutAName) {
  const FixtureFolder files;
  KeptStore store(new_kept_file);
  const fs::path source = files.write("eicar.com", "as read");
  const auto read = read_quarantined(source, store);
  ASSERT_TRUE(read) << read.error();
  const KeptBytes other = kept(store, files, "another record");
  // The new text is longer than the seven bytes of "as read", so a record that looked at its
  // source again would differ in size as well as in content.
  files.write("eicar.com", "changed since, and longer");
  EXPECT_EQ(kept_text(*read), "as read");
  EXPECT_EQ(read->size(), 7u);
  EXPECT_EQ(kept_text(other), "another record");
  const std::vector<int> held = descriptors_in(folder());
  ASSERT_EQ(held.size(), 1u) << "one file for all";
  struct stat seen {};
  ASSERT_EQ(::fstat(held[0], &seen), 0);
  // A link count of zero means that no folder entry leads to the open file.
  EXPECT_EQ(seen.st_nlink, 0u);
  EXPECT_EQ(seen.st_mode & 0777, 0600u);
  EXPECT_TRUE(fs::is_empty(folder())) << "in the private folder, under no name";

  // Without a data folder the temporary folder holds them, as unreachable.
  const ScopedEnvironment no_data({{"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}});
  KeptStore elsewhere_store(new_kept_file);
  // This process may already hold files open in the temporary folder, so those are noted first and
  // taken out of the later list. The one descriptor left over must have been opened by the read
  // between the two lists.
  const std::vector<int> before = descriptors_in(platform::temporary_folder());
  const auto elsewhere = read_quarantined(source, elsewhere_store);
  ASSERT_TRUE(elsewhere) << elsewhere.error();
  std::vector<int> in_temporary = descriptors_in(platform::temporary_folder());
  std::erase_if(in_temporary, [&](int fd) { return std::find(before.begin(), before.end(), fd) != before.end(); });
  ASSERT_EQ(in_temporary.size(), 1u);
  ASSERT_EQ(::fstat(in_temporary[0], &seen), 0);
  EXPECT_EQ(seen.st_nlink, 0u);
  EXPECT_EQ(kept_text(*elsewhere), "changed since, and longer");
}

TEST_F(QuarantineFolderTest, KeepsPrivateCopiesWithoutExecuteBits) {
  const FixtureFolder files;
  KeptStore store(new_kept_file);
  ASSERT_TRUE(keep_copy("eicar.com", kept(store, files, "first")));
  // Keeping a second copy under the same name succeeds and replaces the first.
  ASSERT_TRUE(keep_copy("eicar.com", kept(store, files, "second")));
  EXPECT_EQ(mode_of(folder()), 0700u);
  EXPECT_EQ(mode_of(folder() / "eicar.com"), 0600u);
  EXPECT_EQ(read_bytes(folder() / "eicar.com"), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1) << "no temporary left";
}

TEST_F(QuarantineFolderTest, RefusesAFolderThatOthersCouldSwap) {
  fs::create_directories(folder());
  fs::permissions(folder(), fs::perms::all);
  const FixtureFolder files;
  KeptStore store(new_kept_file);
  EXPECT_FALSE(keep_copy("eicar.com", kept(store, files, "bytes"))) << "writable by others";
  // fs::remove takes away only an empty folder and throws on a full one, so the refused copy must
  // have left nothing behind.
  fs::remove(folder());
  const FixtureFolder elsewhere;
  fs::create_directory_symlink(elsewhere.path(), folder());
  EXPECT_FALSE(keep_copy("eicar.com", kept(store, files, "bytes"))) << "a link";
  EXPECT_FALSE(fs::exists(elsewhere / "eicar.com"));
}

TEST(WriteBack, CreatesOrReplacesTheWholeFile) {
  const FixtureFolder folder;
  const FixtureFolder files;
  KeptStore store(new_kept_file);
  ASSERT_TRUE(write_back(folder / "new", kept(store, files, "content")));
  EXPECT_EQ(read_bytes(folder / "new"), "content");

  // The old text is longer than "short", so overwriting without cutting the file would leave its
  // tail visible.
  const fs::path existing = folder.write("existing", "a much longer text than the restored one");
  // Owner read and write plus group read make 0640, which differs from the 0600 of a private copy
  // and so shows whose mode was used.
  fs::permissions(existing, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(write_back(existing, kept(store, files, "short")));
  EXPECT_EQ(read_bytes(existing), "short");
  EXPECT_EQ(mode_of(existing), 0640u) << "the file keeps its permissions";

  ASSERT_TRUE(write_back(folder / "existing", kept(store, files, "")));
  EXPECT_EQ(read_bytes(existing), "");
  // The two entries are "new" and "existing". The sources of the records lie in the separate files
  // folder, so they do not disturb the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2) << "no temporary left";
}

TEST(WriteBack, NeverWritesThroughWhatWasPlantedAtTheOriginal) {
  const FixtureFolder folder;
  const FixtureFolder files;
  KeptStore store(new_kept_file);
  const KeptBytes content = kept(store, files, "content");
  const fs::path target = folder.write("target", "untouched");
  fs::create_symlink(target, folder / "link");
  EXPECT_FALSE(write_back(folder / "link", content));
  EXPECT_TRUE(fs::is_symlink(folder / "link"));
  EXPECT_EQ(read_bytes(target), "untouched");

  // A plain open of a FIFO for writing blocks until a reader comes, which would hang the test
  // here.
  EXPECT_FALSE(write_back(folder.fifo("pipe"), content)) << "a FIFO, without waiting for a reader";
  fs::create_directory(folder / "dir");
  EXPECT_FALSE(write_back(folder / "dir", content));
  EXPECT_FALSE(write_back(folder / "gone/file", content)) << "its folder is not made";
  EXPECT_FALSE(fs::exists(folder / "gone"));
  EXPECT_FALSE(write_back(folder.path().string() + "/", content));
}

// The store made by the last made_store_file, as this test follows it.
int store_file = -1;
Result<platform::UniqueFd> made_store_file() {
  platform::UniqueFd file(::memfd_create("kept-store", MFD_CLOEXEC));
  // Only the number is noted; the returned UniqueFd owns the file. The number is therefore good
  // only as long as the store that took it lives.
  store_file = file.get();
  return file;
}

// A file of the size with these runs of data, holes between.
fs::path sparse_file(const FixtureFolder& folder, const char* name, off_t size,
                     const std::vector<std::pair<off_t, std::string>>& data) {
  const fs::path path = folder / name;
  const platform::UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  // Setting the size first makes the whole file one hole, and the writes below then fill only the
  // given runs.
  if (::ftruncate(file.get(), size) != 0) return {};
  for (const auto& [at, bytes] : data)
    if (::pwrite(file.get(), bytes.data(), bytes.size(), at) != ssize_t(bytes.size())) return {};
  return path;
}

// Records come and go: the space of one that ends is freed and used again,
// and a record kept there reads its own holes as zeros, never the bytes of
// the one before.
TEST(KeptStore, GivesEachRecordItsOwnBytesAsSpaceIsUsedAgain) {
  constexpr off_t mib = 1 << 20;
  const FixtureFolder files;
  KeptStore store(made_store_file);
  const std::string dense(3 * mib, 'a');
  // The optional lets this record end in the middle of the test while second stays alive in the
  // same store.
  auto first = std::make_optional(kept(store, files, dense));
  const KeptBytes second = kept(store, files, "second");
  ASSERT_GE(allocated_bytes(store_file), std::uint64_t(dense.size()));
  first.reset();
  // The limit is not zero because second still takes up some space.
  EXPECT_LT(allocated_bytes(store_file), std::uint64_t(mib)) << "its space is freed";

  // The data are 4 bytes at offset 0 and 4 at 2097148, the last of 2 MiB. The file would fit into
  // the 3 MiB that first gave up, so stale bytes would show as "a" between them.
  const fs::path sparse = sparse_file(files, "sparse", 2 * mib, {{0, "head"}, {2 * mib - 4, "tail"}});
  const auto third = read_quarantined(sparse, store);
  ASSERT_TRUE(third) << third.error();
  std::string expected(2 * mib, '\0');
  expected.replace(0, 4, "head").replace(2 * mib - 4, 4, "tail");
  EXPECT_EQ(kept_text(*third), expected);
  EXPECT_EQ(kept_text(second), "second");
  EXPECT_LT(allocated_bytes(store_file), std::uint64_t(mib)) << "the holes are kept as holes";

  const KeptBytes empty = kept(store, files, "");
  EXPECT_EQ(kept_text(empty), "");
}

// Runs of data at these offsets in a file of this size, holes between.
struct Layout {
  const char* what;
  std::vector<std::pair<off_t, std::string>> data;
  // The size is given apart from the data because a hole at the end is covered by no run.
  off_t size;
};

TEST(CopyKeepingHoles, CopiesEveryByteAndWritesNoHole) {
  constexpr off_t mib = 1 << 20;
  // 1572864 bytes. One layout puts them at 32 MiB + 3, so that data also begin off any block
  // boundary.
  const std::string block(3 * mib / 2, 'x');  // many copy blocks
  const Layout layouts[] = {
      {"empty", {}, 0},
      {"dense", {{0, block}}, off_t(block.size())},
      {"only a hole", {}, 64 * mib},
      {"data, a hole, data and a hole at the end", {{0, "head"}, {32 * mib + 3, block}}, 96 * mib},
      {"a hole first", {{40 * mib, "tail"}}, 40 * mib + 4},
  };
  const FixtureFolder folder;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    const fs::path source = folder / "source";
    const fs::path copy = folder / "copy";
    // The opens below do not truncate, so both files are removed to keep one layout's bytes and
    // blocks out of the next.
    fs::remove(source);
    fs::remove(copy);
    const platform::UniqueFd from(::open(source.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::ftruncate(from.get(), layout.size), 0);
    std::string expected(static_cast<std::size_t>(layout.size), '\0');
    for (const auto& [at, bytes] : layout.data) {
      ASSERT_EQ(::pwrite(from.get(), bytes.data(), bytes.size(), at), ssize_t(bytes.size()));
      expected.replace(static_cast<std::size_t>(at), bytes.size(), bytes);
    }
    const platform::UniqueFd to(::open(copy.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    const auto copied = platform::copy_keeping_holes(from.get(), to.get());
    ASSERT_TRUE(copied) << copied.error();
    // The result counts holes too: the layout of 96 MiB gives 96 MiB, though it holds little more
    // than 1.5 MiB of data.
    EXPECT_EQ(*copied, std::uint64_t(layout.size));
    EXPECT_EQ(read_bytes(copy), expected);
    // The 64 KiB leave room for differences in allocation. For the layout that is only a hole,
    // written zeros would take 64 MiB and fail by far.
    EXPECT_LE(allocated_bytes(to.get()), allocated_bytes(from.get()) + 64 * 1024);
  }
}

}  // namespace
}  // namespace kovel::security_suite
