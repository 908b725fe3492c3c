// Finding the test file: the string itself, one file at any size and
// alignment, the tree walk through links, loops, FIFOs and odd names, and
// the top-level walk of a removable drive.
#include <gtest/gtest.h>
#include <glib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "platform/process.h"
#include "security_suite/fixture_folder.h"
#include "security_suite/scan.h"
#include "security_suite/test_file.h"

namespace kovel::security_suite {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FixtureFolder;
using testing::test_bytes;

std::string random_bytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  return bytes;
}

json hit(const std::string& path) { return {{"path", path}, {"signature", "EICAR-Test-File"}}; }

TEST(TestString, IsTheSixtyEightPublishedBytes) {
  const std::string_view text = test_string();
  ASSERT_EQ(text.size(), 68u);
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()),
                                              text.size());
  EXPECT_STREQ(digest, "275a021bbfb6489e54d471899f7db9d1663fc695ec2fe2a2c4538aabf651fd0f");
  g_free(digest);
}

// A scanner on a developer's machine would take the tree for the test file.
TEST(TestString, IsInNoBuiltProgramAndNoTrackedSource) {
  for (const char* program : {KOVEL_SECURITY_LIBRARY, KOVEL_SHELL_PROGRAM, "/proc/self/exe"})
    EXPECT_FALSE(eicar_test(program)) << program;

  const auto listed = platform::run_and_wait({"git", "-C", KOVEL_SOURCE_DIR, "ls-files", "-z"},
                                             platform::Output::capture);
  if (!listed || listed->exit_code != 0) GTEST_SKIP() << "the sources are no git checkout";
  std::size_t searched = 0;
  std::string_view names = listed->output;
  while (!names.empty()) {
    const std::size_t end = names.find('\0');
    const std::string name(names.substr(0, end));
    names.remove_prefix(end == std::string_view::npos ? names.size() : end + 1);
    EXPECT_FALSE(eicar_test(fs::path(KOVEL_SOURCE_DIR) / name)) << name;
    ++searched;
  }
  EXPECT_GT(searched, 100u);
}

TEST(EicarTest, FindsTheStringAnywhereInAFileAndNothingShorter) {
  const std::string text = test_bytes();
  const std::string noise = random_bytes(5000, 7);
  const struct {
    const char* what;
    std::string bytes;
    bool hit;
  } cases[] = {
      {"the 68 bytes alone", text, true},
      {"with a line break (70 bytes)", text + "\r\n", true},
      {"the last byte missing (67 bytes)", text.substr(0, 67), false},
      {"the first byte missing", text.substr(1), false},
      {"inside random bytes", noise + text + noise, true},
      {"at the end of a file", noise + text, true},
      {"between invalid UTF-8", "\xff\xfe\xc3" + text + "\xe2\x82", true},
      {"cut by a byte", text.substr(0, 30) + "\x80" + text.substr(30), false},
      {"empty", "", false},
      {"random bytes only", noise, false},
  };
  const FixtureFolder folder;
  for (const auto& each : cases) {
    const fs::path file = folder.write("sample", each.bytes);
    EXPECT_EQ(eicar_test(file).has_value(), each.hit) << each.what;
  }
}

// The file is read in chunks of 256 KiB: the string is found at every
// position around the edges between them.
TEST(EicarTest, FindsTheStringAcrossChunkEdges) {
  const std::string text = test_bytes();
  const FixtureFolder folder;
  for (const std::size_t edge : {std::size_t{256 * 1024}, std::size_t{2 * 256 * 1024}}) {
    for (std::size_t before = edge - 70; before <= edge + 2; ++before) {
      const fs::path file = folder.write("edge", std::string(before, 'a') + text + std::string(100, 'b'));
      EXPECT_TRUE(eicar_test(file)) << "starting at " << before;
    }
  }
}

TEST(EicarTest, TestsOnlyRegularFilesAndNeverWaits) {
  const FixtureFolder folder;
  const fs::path fifo = folder.fifo("pipe");
  EXPECT_FALSE(eicar_test(fifo)) << "a FIFO without a writer";
  EXPECT_FALSE(eicar_test("/dev/zero")) << "a device without end";
  EXPECT_FALSE(eicar_test(folder.path()));
  EXPECT_FALSE(eicar_test(folder / "missing"));
  fs::create_symlink(folder.write("target", test_bytes()), folder / "link");
  EXPECT_TRUE(eicar_test(folder / "link")) << "a link to a test file is one";
}

TEST(ScanTree, CountsEveryFileAtAnyDepthAndNamesEachHit) {
  const FixtureFolder folder;
  folder.write("a.txt", "nothing");
  folder.write("one/b.bin", random_bytes(100, 3));
  const fs::path deep = folder.write("one/two/eicar.com", test_bytes());
  ScanTally tally;
  scan_tree(folder.path(), tally);
  EXPECT_EQ(tally.scanned, 3u);
  EXPECT_EQ(tally.hits, json::array({hit(deep.string())}));
}

TEST(ScanTree, FollowsFolderLinksButEntersNoFolderTwice) {
  const FixtureFolder folder;
  const fs::path test_file = folder.write("a/b/eicar.com", test_bytes());
  folder.write("a/plain", "x");
  fs::create_directory_symlink(folder / "a", folder / "a/b/back");  // a cycle
  fs::create_directory_symlink(folder / "a/b", folder / "again");   // a second way in
  ScanTally tally;
  scan_tree(folder.path(), tally);
  EXPECT_EQ(tally.scanned, 2u) << "each file once";
  ASSERT_EQ(tally.hits.size(), 1u);
  // Under whichever way in the listing gave first.
  const json ways_in[] = {hit(test_file.string()), hit((folder / "again/eicar.com").string())};
  EXPECT_NE(std::find(std::begin(ways_in), std::end(ways_in), tally.hits[0]), std::end(ways_in)) << tally.hits;
}

TEST(ScanTree, CountsFifosAndDanglingLinksWithoutWaitingOnThem) {
  const FixtureFolder folder;
  folder.fifo("pipe");
  fs::create_symlink(folder / "gone", folder / "dangling");
  folder.write("plain", "x");
  ScanTally tally;
  scan_tree(folder.path(), tally);
  EXPECT_EQ(tally.scanned, 3u);
  EXPECT_TRUE(tally.hits.empty());
}

TEST(ScanTree, ReplacesWhatIsNotUtf8InTheHitsPath) {
  const FixtureFolder folder;
  folder.write("caf\xe9.com", test_bytes());
  ScanTally tally;
  scan_tree(folder.path(), tally);
  ASSERT_EQ(tally.hits.size(), 1u);
  EXPECT_EQ(tally.hits[0]["path"], (folder.path() / "caf\xef\xbf\xbd.com").string());
  EXPECT_NO_THROW((void)tally.hits.dump());
}

TEST(ScanTree, CountsAMissingRootAsOneFile) {
  const FixtureFolder folder;
  ScanTally tally;
  scan_tree(folder / "missing", tally);
  EXPECT_EQ(tally.scanned, 1u);
  EXPECT_TRUE(tally.hits.empty());
}

TEST(ScanTree, KeepsDescriptorsBoundedAtAnyDepth) {
  const FixtureFolder folder;
  fs::path deep = folder.path();
  for (int level = 0; level < 300; ++level) deep /= "d";
  fs::create_directories(deep);
  const fs::path test_file = folder.write((fs::relative(deep, folder.path()) / "eicar.com").string(), test_bytes());
  // Far fewer descriptors than levels: a walk that kept its listings open would run out.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit few = saved;
  few.rlim_cur = 32;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  ScanTally tally;
  scan_tree(folder.path(), tally);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(tally.scanned, 1u);
  EXPECT_EQ(tally.hits, json::array({hit(test_file.string())}));
}

TEST(ScanTopLevel, CountsSubFoldersWithoutEnteringThem) {
  const FixtureFolder folder;
  const fs::path top = folder.write("eicar.com", test_bytes());
  folder.write("sub/eicar.com", test_bytes());
  ScanTally tally;
  scan_top_level(folder.path(), tally);
  EXPECT_EQ(tally.scanned, 2u);
  EXPECT_EQ(tally.hits, json::array({hit(top.string())}));

  ScanTally of_file;
  scan_top_level(top, of_file);
  EXPECT_EQ(of_file.scanned, 0u) << "a file is no folder";
  EXPECT_TRUE(of_file.hits.empty());
}

}  // namespace
}  // namespace kovel::security_suite
