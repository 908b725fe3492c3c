// Finding the test file: the string itself, one file at any size and
// alignment, the tree walk through links, loops, FIFOs, devices, the
// kernel's pseudo file systems and odd names, and the top-level walk of a
// removable drive.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <set>

#include "platform/mount_table.h"
#include "platform/process.h"
#include "platform/pseudo_file_systems.h"
#include "platform/unique_fd.h"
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
  gchar* digest =
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size());
  EXPECT_STREQ(digest, "275a021bbfb6489e54d471899f7db9d1663fc695ec2fe2a2c4538aabf651fd0f");
  g_free(digest);
}

// A scanner on a developer's machine would take the tree for the test file.
TEST(TestString, IsInNoBuiltProgramAndNoTrackedSource) {
  for (const char* program : {KOVEL_SECURITY_LIBRARY, KOVEL_SHELL_PROGRAM, "/proc/self/exe"})
    EXPECT_FALSE(eicar_test(program)) << program;

  const auto listed =
      platform::run_and_wait({"git", "-C", KOVEL_SOURCE_DIR, "ls-files", "-z"}, platform::Output::capture);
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

// The names in the watched folders that were opened, as "folder/name".
class OpenWatch {
 public:
  OpenWatch() : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

  void watch(const fs::path& folder) {
    const int watch = ::inotify_add_watch(inotify_.get(), folder.c_str(), IN_OPEN);
    ASSERT_GE(watch, 0);
    folders_[watch] = folder.filename().string();
  }

  std::set<std::string> opened() {
    std::set<std::string> names;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t got; (got = ::read(inotify_.get(), buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) names.insert(folders_[event->wd] + "/" + event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }

 private:
  platform::UniqueFd inotify_;
  std::map<int, std::string> folders_;
};

// Opening a FIFO lets a waiting writer go on; opening a device runs its
// driver (a link to /dev/ptmx made a new pseudo terminal).
TEST(ScanTree, OpensNothingButRegularFilesAlsoThroughLinks) {
  const FixtureFolder folder;
  const fs::path nodes = folder / "nodes";
  const fs::path tree = folder / "tree";
  fs::create_directories(nodes);
  fs::create_directories(tree);
  folder.write("nodes/plain", test_bytes());
  folder.fifo("nodes/pipe");
  folder.fifo("tree/pipe");
  std::vector<std::string> links = {"plain", "pipe"};
  // /dev/null's own numbers: opening it does nothing, but it is a device.
  if (::mknod((nodes / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 &&
      ::mknod((tree / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
    links.push_back("null");
  for (const std::string& name : links) fs::create_symlink(nodes / name, tree / ("to-" + name));

  OpenWatch watch;
  watch.watch(nodes);
  watch.watch(tree);
  ScanTally tally;
  scan_tree(tree, tally);
  EXPECT_EQ(watch.opened(), std::set<std::string>{"nodes/plain"});
  EXPECT_EQ(tally.scanned, 2 * links.size() - 1) << "every entry is counted";
  EXPECT_EQ(tally.hits, json::array({hit((tree / "to-plain").string())}));
  if (links.size() < 3) GTEST_SKIP() << "no device nodes without CAP_MKNOD";
}

// A program of ours whose environment holds the test string: its files under
// /proc are the kernel's, never the user's.
class ProcessWithTestString {
 public:
  ProcessWithTestString() {
    const std::string variable = "KOVEL_SAMPLE=" + test_bytes();
    char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
    char* envp[] = {const_cast<char*>(variable.c_str()), nullptr};
    if (::posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, envp) != 0) pid_ = 0;
  }
  ~ProcessWithTestString() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ProcessWithTestString(const ProcessWithTestString&) = delete;
  ProcessWithTestString& operator=(const ProcessWithTestString&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

// The mount point's file system type in this process's mount table, or "".
std::string mounted_type(const std::string& mount_point) {
  if (const auto table = platform::read_mount_table())
    for (const platform::MountEntry& mount : *table)
      if (mount.mount_point == mount_point) return mount.fs_type;
  return {};
}

// A folder with a link to a process's pagemap was read without end.
TEST(ScanTree, NeverEntersOrReadsAPseudoFileSystemAlsoThroughALink) {
  const ProcessWithTestString process;
  ASSERT_GT(process.pid(), 0);
  const fs::path own = "/proc/" + std::to_string(process.pid());
  EXPECT_FALSE(eicar_test(own / "environ")) << "a file of /proc is never read";

  const FixtureFolder folder;
  fs::create_symlink(own / "environ", folder / "environ");
  fs::create_symlink(own / "pagemap", folder / "pagemap");
  for (const auto& [name, target] : {std::pair{"process", own}, {"proc", fs::path("/proc")}})
    fs::create_directory_symlink(target, folder / name);
  for (const auto& [mount_point, type] : {std::pair{"/sys", "sysfs"}, {"/dev", "devtmpfs"}})
    if (mounted_type(mount_point) == type) fs::create_directory_symlink(mount_point, folder / type);

  ScanTally tally;
  scan_tree(folder.path(), tally);
  EXPECT_EQ(tally.scanned, 2u) << "the links to files are counted, no folder is entered";
  EXPECT_TRUE(tally.hits.empty()) << tally.hits;

  ScanTally top;
  scan_top_level(folder.path(), top);
  EXPECT_TRUE(top.hits.empty()) << top.hits;
  ScanTally of_proc;
  scan_tree("/proc", of_proc);
  EXPECT_EQ(of_proc.scanned, 0u);
}

TEST(PseudoFileSystems, KnowsTheKernelsFromTheUsersEvenWhereTheirTypesMatch) {
  const FixtureFolder folder;
  std::vector<std::pair<fs::path, bool>> cases = {{"/proc", true}, {"/proc/self/status", true}, {folder.path(), false}};
  for (const auto& [mount_point, pseudo] : {std::pair{"/sys", "sysfs"}, {"/dev", "devtmpfs"}})
    if (mounted_type(mount_point) == pseudo) cases.emplace_back(mount_point, true);
  // devtmpfs gives statfs the type of tmpfs, which holds the user's files.
  if (mounted_type("/dev/shm") == "tmpfs") cases.emplace_back("/dev/shm", false);
  const platform::PseudoFileSystems pseudo;
  for (const auto& [path, expected] : cases) {
    const platform::UniqueFd opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(opened) << path;
    EXPECT_EQ(pseudo.holds(opened.get()), expected) << path;
  }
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

// A scan under a soft limit of `descriptors` open files, the limit put back after.
ScanTally scan_with_descriptors(const fs::path& root, rlim_t descriptors) {
  rlimit saved{};
  EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit few = saved;
  few.rlim_cur = descriptors;
  EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  ScanTally tally;
  scan_tree(root, tally);
  EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  return tally;
}

TEST(ScanTree, KeepsDescriptorsBoundedAtAnyDepth) {
  const FixtureFolder folder;
  fs::path deep = folder.path();
  for (int level = 0; level < 300; ++level) deep /= "d";
  fs::create_directories(deep);
  const fs::path test_file = folder.write((fs::relative(deep, folder.path()) / "eicar.com").string(), test_bytes());
  // Far fewer descriptors than levels: a walk that kept its listings open would run out.
  const ScanTally tally = scan_with_descriptors(folder.path(), 32);
  EXPECT_EQ(tally.scanned, 1u);
  EXPECT_EQ(tally.hits, json::array({hit(test_file.string())}));
}

// Folders nested below a path longer than the system's limit, made and
// removed through the open folder above each, as no path reaches them.
class DeepFolders {
 public:
  DeepFolders(const fs::path& top, int levels, std::size_t name_length) : path_(top.string()) {
    levels_.emplace_back(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int level = 0; level < levels; ++level) {
      names_.push_back(std::string(name_length - 3, 'n') + std::to_string(100 + level));
      ::mkdirat(levels_.back().get(), names_.back().c_str(), 0700);
      levels_.emplace_back(::openat(levels_.back().get(), names_.back().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      path_ += "/" + names_.back();
    }
  }
  ~DeepFolders() {
    for (std::size_t level = levels_.size() - 1; level > 0; --level) {
      for (const std::string& name : written_[level]) ::unlinkat(levels_[level].get(), name.c_str(), 0);
      ::unlinkat(levels_[level - 1].get(), names_[level - 1].c_str(), AT_REMOVEDIR);
    }
  }
  DeepFolders(const DeepFolders&) = delete;
  DeepFolders& operator=(const DeepFolders&) = delete;

  bool made() const { return levels_.back().get() >= 0; }
  const std::string& path() const { return path_; }

  // The path of the file written at the bottom.
  std::string write(const std::string& name, std::string_view bytes) {
    const platform::UniqueFd file(
        ::openat(levels_.back().get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (file) (void)::write(file.get(), bytes.data(), bytes.size());
    written_[levels_.size() - 1].push_back(name);
    return path_ + "/" + name;
  }

 private:
  std::string path_;
  std::vector<std::string> names_;
  std::vector<platform::UniqueFd> levels_;
  std::map<std::size_t, std::vector<std::string>> written_;
};

TEST(ScanTree, FindsTheTestFileBelowAPathLongerThanTheSystemsLimit) {
  const FixtureFolder folder;
  folder.write("plain", "x");
  DeepFolders deep(folder.path(), 25, 200);
  ASSERT_TRUE(deep.made());
  const std::string test_file = deep.write("eicar.com", test_bytes());
  ASSERT_GT(test_file.size(), std::size_t{PATH_MAX});
  ScanTally tally;
  scan_tree(folder.path(), tally);
  EXPECT_EQ(tally.scanned, 2u);
  EXPECT_EQ(tally.hits, json::array({hit(test_file)}));
}

// A file of the given size whose only data are these runs; nothing when the
// file system holds no file that large.
struct SparseCase {
  const char* what;
  std::vector<std::pair<off_t, std::string>> data;
  bool hit;
};

// The largest of the sizes the file system takes: holes of exbibytes on tmpfs, of tebibytes elsewhere.
off_t make_sparse(int file) {
  for (const off_t size : {off_t{4} << 60, off_t{8} << 40, off_t{1} << 40})
    if (::ftruncate(file, size) == 0) return size;
  return 0;
}

// Holes read as zeros, and a scan reads none: a file of exbibytes ends at once.
TEST(EicarTest, ReadsOnlyTheDataOfASparseFile) {
  constexpr off_t mib = 1 << 20;
  const std::string text = test_bytes();
  const std::string run(600 * 1024, 'r');  // more than one chunk
  const SparseCase cases[] = {
      {"at its start, a hole after", {{0, text}}, true},
      {"after a hole", {{64 * mib, text}}, true},
      {"at the end of a run, a hole after", {{0, run + text}}, true},
      {"across chunks in a run after a hole", {{64 * mib, run.substr(0, 256 * 1024 - 30) + text + run}}, true},
      {"in a later run", {{0, run}, {64 * mib, run + text}}, true},
      {"cut by a hole", {{mib - 30, text.substr(0, 30)}, {2 * mib, text.substr(30)}}, false},
      {"nothing but data without it", {{0, run}, {64 * mib, run}}, false},
      {"nothing but a hole", {}, false},
  };
  const FixtureFolder folder;
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    const fs::path path = folder / "sparse";
    fs::remove(path);
    const platform::UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file);
    ASSERT_GT(make_sparse(file.get()), 0);
    for (const auto& [at, bytes] : each.data)
      ASSERT_EQ(::pwrite(file.get(), bytes.data(), bytes.size(), at), ssize_t(bytes.size()));
    EXPECT_EQ(eicar_test(path).has_value(), each.hit);
    ScanTally tally;
    scan_tree(folder.path(), tally);
    EXPECT_EQ(tally.hits.size(), each.hit ? 1u : 0u);
  }
}

// Deep branches, two of them entered through links, and one whose every
// level is entered through a link, with a file at every level: each is
// counted whether the walk meets it before or after it went down, in any
// order of the listing, with far fewer descriptors than levels.
TEST(ScanTree, ComesBackUpEveryDeepBranchWithFewDescriptors) {
  const FixtureFolder folder;
  std::size_t files = 0;
  for (const char* branch : {"tree/deep", "one", "two"}) {
    fs::path level = branch;
    for (int depth = 0; depth < 40; ++depth, ++files) {
      folder.write((level / ("f" + std::to_string(depth))).string(), "x");
      level /= "d";
    }
  }
  fs::create_directory_symlink(folder / "one", folder / "tree/in-one");
  fs::create_directory_symlink(folder / "two", folder / "tree/in-two");
  constexpr int linked_levels = 300;
  for (int depth = 0; depth < linked_levels; ++depth, ++files) {
    const std::string level = "linked/" + std::to_string(depth);
    folder.write(level + "/f", "x");
    fs::create_directory_symlink("../" + std::to_string(depth + 1), folder / level / "next");
  }
  fs::create_directories(folder / "linked" / std::to_string(linked_levels));
  fs::create_directory_symlink(folder / "linked/0", folder / "tree/in-linked");
  const fs::path test_file = folder.write("tree/eicar.com", test_bytes());
  const ScanTally tally = scan_with_descriptors(folder / "tree", 64);
  EXPECT_EQ(tally.scanned, files + 1);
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
