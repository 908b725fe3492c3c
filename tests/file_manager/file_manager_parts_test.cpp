// The file manager's parts in any edition: the path splitter, names and
// free names, the drives read from a mount table, the entry record over a
// fixture tree, the search's visit cap and case folding, the listing, the
// search, properties and the tree copy against folders that fail midway,
// and the copy against a folder that holds a mount.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "file_manager/browse.h"
#include "file_manager/copy_tree.h"
#include "file_manager/file_entry.h"
#include "file_manager/fixture_tree.h"
#include "file_manager/folder_entries.h"
#include "file_manager/folder_listing.h"
#include "file_manager/free_name.h"
#include "file_manager/path_split.h"
#include "file_manager/properties.h"
#include "file_manager/roots.h"
#include "file_manager/shown_path.h"
#include "file_manager/tmpfs_mount.h"
#include "util/os_error.h"

namespace kovel::file_manager {
namespace {

namespace fs = std::filesystem;
using kovel::testing::FixtureTree;
using nlohmann::json;
using Text = std::optional<std::string_view>;

// The cases fix the split's rules: trailing slashes and "." components after the first drop out
// before the split, so "/a/./b/." gives "/a" and "b". A null parent differs from an empty one: "/"
// and "" have no parent at all, while "a" has the parent "". A path that ends in ".." still has a
// parent but no name.
TEST(PathSplit, ParentAndFinalComponent) {
  struct Case {
    std::string_view path;
    Text parent;
    Text name;
  };
  const Case cases[] = {
      {"/", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"///", std::nullopt, std::nullopt},
      {"a", "", "a"},
      {"/a", "/", "a"},
      {"/a/b/", "/a", "b"},
      {"/a/b//", "/a", "b"},
      {"/a//b", "/a", "b"},
      {"/a/./b/.", "/a", "b"},
      {"a/b", "a", "b"},
      {"./a", ".", "a"},
      {".", "", std::nullopt},
      {"/a/..", "/a", std::nullopt},
      {"..", "", std::nullopt},
      {"/home/me/.env", "/home/me", ".env"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parent_path(c.path), c.parent) << c.path;
    EXPECT_EQ(final_component(c.path), c.name) << c.path;
  }
  // A slash goes in only where the left side is neither empty nor already ends in one, so joining
  // to "" keeps the name relative instead of moving it to the root.
  EXPECT_EQ(join_path("/", "a"), "/a");
  EXPECT_EQ(join_path("/x/", "a"), "/x/a");
  EXPECT_EQ(join_path("/x", "a"), "/x/a");
  EXPECT_EQ(join_path("", "a"), "a");
  // The last component is replaced whole, extension included, and a trailing slash goes with it:
  // "/x/folder/" becomes "/x/other".
  EXPECT_EQ(with_final_component("/x/report.txt", "notes.md"), "/x/notes.md");
  EXPECT_EQ(with_final_component("/x/folder/", "other"), "/x/other");
  EXPECT_EQ(with_final_component("a", "b"), "b");
}

// The mapping has to work both ways, since a shown path comes back as the argument that names the
// file. Each byte that is not part of valid UTF-8 is shown as U+FFFD and two lower-case hex
// digits, and a real U+FFFD in a name is doubled. Without the doubling, a file named U+FFFD "ff"
// and one named with the byte 0xff would be shown alike.
TEST(ShownPaths, EveryPathIsShownAsOneTextThatMapsBackToItsBytes) {
  struct Case {
    std::string_view path;
    std::string_view shown;
  };
  // The literals are split because a \x escape takes every hex digit that follows it: "\xBD" "ff"
  // in one piece would be a single escape. The cut-off E2 82 and the encoded surrogate ED A0 80
  // are escaped byte by byte. In the last case exactly two digits belong to the escape, so "801"
  // reads back as the byte 0x80 and then "1".
  const Case cases[] = {
      {"/home/u/notes.txt", "/home/u/notes.txt"},
      {"/t/\xCE\xB1\xCE\xB2", "/t/\xCE\xB1\xCE\xB2"},
      {"/t/a\xff",
       "/t/a\xEF\xBF\xBD"
       "ff"},
      {"/t/a\xEF\xBF\xBD", "/t/a\xEF\xBF\xBD\xEF\xBF\xBD"},
      // A valid name that merely looks like an escape.
      {"/t/a\xEF\xBF\xBD"
       "ff",
       "/t/a\xEF\xBF\xBD\xEF\xBF\xBD"
       "ff"},
      {"/t/\xE2\x82/x",
       "/t/\xEF\xBF\xBD"
       "e2\xEF\xBF\xBD"
       "82/x"},
      {"/t/\xED\xA0\x80",
       "/t/\xEF\xBF\xBD"
       "ed\xEF\xBF\xBD"
       "a0\xEF\xBF\xBD"
       "80"},
      {"\x80"
       "1",
       "\xEF\xBF\xBD"
       "801"},
  };
  for (const auto& [path, shown] : cases) {
    EXPECT_EQ(shown_path(path), shown) << path;
    EXPECT_EQ(system_path(shown), std::string(path)) << shown;
  }
}

TEST(ShownPaths, TextsThatNoPathIsShownAsNameNothing) {
  // Each text here is one that shown_path never writes, so accepting it would give one file two
  // spellings. CE B1, for example, is a valid character and is shown as itself, never as two
  // escapes. The first text needs its length of 6, as a view made from the plain literal would
  // stop at the zero byte.
  const std::string_view refused[] = {
      std::string_view("/t/a\0b", 6),
      "/t/a\xEF\xBF\xBD",  // a marker that escapes nothing
      "/t/a\xEF\xBF\xBD"
      "f",  // one digit
      "/t/a\xEF\xBF\xBD"
      "FF",  // not the digits a listing writes
      "/t/a\xEF\xBF\xBD"
      "41",  // a byte that needs no escape
      "/t/a\xEF\xBF\xBD"
      "ce\xEF\xBF\xBD"
      "b1",        // bytes that make a character
      "/t/a\xff",  // not UTF-8 at all
  };
  for (const std::string_view text : refused) EXPECT_EQ(system_path(text), std::nullopt) << text;
}

// The last dot parts stem from extension, but a leading dot belongs to the stem, so ".env" has no
// extension. "notes." has an empty extension rather than none, and that is what keeps its dot at
// the end in "notes (2).".
TEST(Names, StemExtensionAndNumberedVariants) {
  struct Case {
    std::string_view name;
    std::string_view stem;
    Text extension;
    std::string_view second;
  };
  const Case cases[] = {
      {"report.pdf", "report", "pdf", "report (2).pdf"},
      {"archive.tar.gz", "archive.tar", "gz", "archive.tar (2).gz"},
      {"New folder", "New folder", std::nullopt, "New folder (2)"},
      {".env", ".env", std::nullopt, ".env (2)"},
      {"notes.", "notes", "", "notes (2)."},
      {"..hidden.txt", "..hidden", "txt", "..hidden (2).txt"},
  };
  for (const Case& c : cases) {
    const NameParts parts = split_name(c.name);
    EXPECT_EQ(parts.stem, c.stem) << c.name;
    EXPECT_EQ(parts.extension, c.extension) << c.name;
    EXPECT_EQ(numbered_name(c.name, 2), c.second) << c.name;
  }
  // A number already in the name is not read or counted up; the new one is put after it.
  EXPECT_EQ(numbered_name("archive.tar (2).gz", 3), "archive.tar (2) (3).gz");
}

// A name counts as taken when any entry holds it. Here the file, a dangling link at (2) and a
// folder at (3) are all in the way, so the answer is (4). A check that followed links would find
// nothing behind (2) and offer it.
TEST(FreeNames, AnyEntryTakesANameADanglingLinkToo) {
  const FixtureTree tree;
  EXPECT_EQ(free_destination_name(tree / "new.txt"), tree / "new.txt");
  tree.file("report.txt");
  tree.link("report (2).txt", tree / "gone");
  tree.folder("report (3).txt");
  EXPECT_EQ(free_destination_name(tree / "report.txt"), tree / "report (4).txt");
  tree.link("dangling", tree / "nowhere");
  EXPECT_EQ(free_destination_name(tree / "dangling"), tree / "dangling (2)");
}

TEST(Roots, DrivesAreTheRootThenTheMountsAUserWouldSee) {
  const std::string table =
      "22 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
      "23 22 0:5 / /proc rw - proc proc rw\n"
      "24 22 0:20 / /run rw - tmpfs tmpfs rw\n"
      "97 24 8:17 / /run/media/me/USB\\040Stick rw - vfat /dev/sdb1 rw\n"
      "98 24 8:18 / /run/media/other/Theirs rw - vfat /dev/sdb2 rw\n"
      "99 22 8:33 / /media/backup rw - ext4 /dev/sdc1 rw\n"
      "100 22 0:60 / /mnt/nas rw - nfs4 nas:/share rw\n"
      "101 22 0:61 / /mnt rw - tmpfs tmpfs rw\n"
      "102 22 0:62 / /mnt/nas rw - nfs4 nas:/share rw\n"
      "103 22 0:63 / /home/me/mnt/x rw - tmpfs tmpfs rw\n";
  // The root comes first and the rest keep the table's order. The other user's stick, /proc, /run,
  // /mnt itself and the mount in a home folder are left out, and /mnt/nas, mounted twice, is
  // listed once. The table writes a space as the octal escape \040, which has to be decoded for
  // the path to open.
  EXPECT_EQ(user_visible_mounts(platform::parse_mountinfo(table), "me"),
            (std::vector<std::string>{"/", "/run/media/me/USB Stick", "/media/backup", "/mnt/nas"}));
  // An empty table still yields the root, so there is at least one drive to show.
  EXPECT_EQ(user_visible_mounts({}, ""), std::vector<std::string>{"/"});
}

TEST(Roots, PlacesWithAnEmptyHomeAreNamedFromTheWorkingFolder) {
  const FixtureTree tree;
  tree.folder("Music");
  tree.file("Videos");  // a file is no place
  const auto saved = std::filesystem::current_path();
  // With an empty home the places are relative paths, so they are found only if the working folder
  // is the fixture. That folder is shared by the whole process; it is put back before the check,
  // as later tests would otherwise start in a folder that is gone.
  std::filesystem::current_path(tree.root());
  const json found = places("");
  std::filesystem::current_path(saved);
  EXPECT_EQ(found, json::parse(R"([{"id":"home","path":""},{"id":"music","path":"Music"}])"));
}

TEST(Entries, FlagsKindsAndTimesOfAFixtureTree) {
  const FixtureTree tree;
  tree.file("a.txt", "12345");
  tree.file(".env", "X=1");
  tree.file("archive.tar.GZ");
  tree.file("notes.");
  tree.folder("Folder");
  tree.link("to-folder", tree / "Folder");
  tree.link("dangling", tree / "gone.txt");
  tree.file("old.txt");
  // One year before 1970, which makes the time negative; the entry's unsigned time has to stop at
  // 0 instead of wrapping round to a huge number.
  tree.set_modified("old.txt", -86400 * 365);
  tree.file("bad\xff.TXT");
  // A fixed time on the folder itself. The link to it keeps the time of its making, so reading
  // 1,700,000,000 through the link shows that the target was asked.
  tree.set_modified("Folder", 1'700'000'000);

  struct Case {
    std::string_view name;
    bool dir, hidden, link;
    std::uint64_t size;
    std::string_view ext;
  };
  // Extensions come out in lower case, folders report size 0, and a link to a folder counts as
  // both a folder and a link.
  const Case cases[] = {
      {"a.txt", false, false, false, 5, "txt"},
      {".env", false, true, false, 3, ""},
      {"archive.tar.GZ", false, false, false, 0, "gz"},
      {"notes.", false, false, false, 0, ""},
      {"Folder", true, false, false, 0, ""},
      {"to-folder", true, false, true, 0, ""},
  };
  for (const Case& c : cases) {
    const auto entry = read_entry(tree / c.name);
    ASSERT_TRUE(entry) << c.name;
    EXPECT_EQ(entry->name, c.name);
    EXPECT_EQ(entry->path, tree / c.name);
    EXPECT_EQ(entry->dir, c.dir) << c.name;
    EXPECT_EQ(entry->hidden, c.hidden) << c.name;
    EXPECT_EQ(entry->link, c.link) << c.name;
    EXPECT_EQ(entry->size, c.size) << c.name;
    EXPECT_EQ(entry->ext, c.ext) << c.name;
    EXPECT_FALSE(entry->readonly) << c.name;
  }
  EXPECT_EQ(read_entry(tree / "to-folder")->modified, 1'700'000'000u) << "a link shows its target's times";

  // With no target to ask, the entry falls back to the link itself. The size of a symbolic link is
  // the length of the path it stores, here that of gone.txt.
  const auto dangling = read_entry(tree / "dangling");
  ASSERT_TRUE(dangling);
  EXPECT_TRUE(dangling->link);
  EXPECT_FALSE(dangling->dir);
  EXPECT_EQ(dangling->size, (tree / "gone.txt").size()) << "the link's own size";

  EXPECT_EQ(read_entry(tree / "old.txt")->modified, 0u) << "before 1970";

  const auto invalid = read_entry(tree / "bad\xff.TXT");
  ASSERT_TRUE(invalid);
  EXPECT_EQ(invalid->name,
            "bad\uFFFD"
            "ff.TXT");
  EXPECT_EQ(invalid->path, tree /
                               "bad\uFFFD"
                               "ff.TXT");
  EXPECT_EQ(invalid->ext, "txt");
  // dump() throws on a string that is not valid UTF-8, so this shows that no raw 0xff is left in
  // the record.
  EXPECT_NO_THROW(static_cast<void>(entry_json(*invalid).dump()));

  EXPECT_FALSE(read_entry(tree / "missing"));
  EXPECT_EQ(read_entry("/")->name, "/") << "a path without a final component shows whole";
}

TEST(Entries, ReadOnlyWhenTheUserCannotWrite) {
  const FixtureTree tree;
  const std::string file = tree.file("locked.txt");
  ::chmod(file.c_str(), 0444);
  tree.link("to-locked", file);
  // Permission bits do not hold root back, so mode 0444 would not make the file read-only for it.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write to any file";
  EXPECT_TRUE(read_entry(file)->readonly);
  EXPECT_TRUE(read_entry(tree / "to-locked")->readonly) << "a link is as writable as its target";
}

// A written answer as the page reads it.
json read_back(const json& written) {
  // A value without written text becomes a null json, on which the callers' at() throws, so a
  // missing answer cannot pass for an empty one.
  const auto* text = shell::written_text(written);
  return text ? json::parse(text->begin(), text->end()) : json();
}

// Gives the bytes as written. Parsing, as read_back does, would hide differences in escaping or
// key order.
std::string text_of(const json& written) {
  const auto* text = shell::written_text(written);
  return text ? std::string(text->begin(), text->end()) : std::string();
}

// "README" and "readme" are equal once lower-cased and keep the order in which they were added.
// "Émile" comes after "zeta" because names compare by bytes, and the first byte of "é", 0xC3, is
// above "z".
TEST(Entries, SortFoldersFirstThenByLowerCasedNameKeepingTies) {
  FolderEntries entries;
  for (const auto& [name, dir] : std::vector<std::pair<std::string, bool>>{{"b.txt", false},
                                                                           {"c", true},
                                                                           {"README", false},
                                                                           {"a.txt", false},
                                                                           {"A", true},
                                                                           {"readme", false},
                                                                           {"Émile", false},
                                                                           {"zeta", false}})
    entries.add({.name = name, .dir = dir});
  entries.sort();
  shell::JsonWriter out;
  entries.write(out, "/f");
  std::vector<std::string> names;
  for (const json& entry : read_back(out.take())) names.push_back(entry.at("name"));
  EXPECT_EQ(names, (std::vector<std::string>{"A", "c", "a.txt", "b.txt", "README", "readme", "zeta", "Émile"}));
}

TEST(Entries, AListingWritesEachEntryByteForByteAsItsOwnRecord) {
  const FixtureTree tree;
  tree.folder("d/dir");
  tree.link("d/to-dir", tree / "d/dir");
  // Already in the order the listing must give. "İ" lower-cases to a text that starts with "i", so
  // it falls between "a" and "q". Of the two names that start with "a", the one with the byte 0xff
  // comes first, as in shown form its "f" is below the 0xEF of a second U+FFFD. Each file holds
  // its own name, so the sizes are not zero.
  const std::string_view files[] = {
      ".env", "a\xff.Gz", "a\xEF\xBF\xBD", "\xC4\xB0STANBUL.\xC4\xB0", "quote\"back\\slash\n.md", "Zeta.TXT"};
  for (const std::string_view name : files) tree.file("d/" + std::string(name), name);
  // Given with a trailing "/", which no path of an entry doubles.
  const std::string folder = tree / "d/";
  shell::JsonWriter expected;
  expected.raw("{\"entries\":[");
  bool first = true;
  // The link to a folder sorts with the folders, ahead of every file. As these two are written
  // first, each file below can start with a comma without a check.
  for (const std::string_view name : {"dir", "to-dir"}) {
    if (!std::exchange(first, false)) expected.raw(",");
    write_entry(expected, *read_entry(join_path(folder, name)));
  }
  for (const std::string_view name : files) {
    expected.raw(",");
    write_entry(expected, *read_entry(join_path(folder, name)));
  }
  expected.raw("],");
  const Result<json> listed = list_folder(folder);
  ASSERT_TRUE(listed) << listed.error();
  // Only the start is compared, since other keys follow the entries. The closing "]," in the
  // expected text still rules out any extra entry.
  EXPECT_TRUE(text_of(*listed).starts_with(text_of(expected.take()))) << text_of(*listed);
}

// A walk opens each subfolder relative to its parent's descriptor and refuses a link there, so a
// folder replaced by a link during the walk cannot lead it elsewhere. Only the root, which the
// caller named, may be a link.
TEST(FolderListing, ABelowFolderIsNeverReachedThroughALink) {
  const FixtureTree tree;
  tree.file("real/inside.txt");
  tree.link("swapped", tree / "real");
  auto root = FolderListing::open(tree.root().string());
  ASSERT_TRUE(root) << root.error();
  EXPECT_TRUE(FolderListing::open_below(root->descriptor(), "real"));
  EXPECT_FALSE(FolderListing::open_below(root->descriptor(), "swapped"));
  EXPECT_TRUE(FolderListing::open(tree / "swapped")) << "the root given is opened through its link";
  EXPECT_FALSE(FolderListing::open(tree / "real/inside.txt"));
}

// Reads folders as readdir does until a number of reads, then fails with EIO.
int reads_before_failure = 0;
// Stands in for readdir, which returns null both at the end of a folder and on an error, so errno
// is what tells the two apart. With the counter at 5, five reads go through and the sixth fails.
// The counter then turns negative and later reads succeed again, so it has to be set before each
// call under test.
dirent* read_until_failure(DIR* folder) {
  if (reads_before_failure-- == 0) {
    errno = EIO;
    return nullptr;
  }
  return ::readdir(folder);
}

TEST(CopyTree, AFolderThatCannotBeReadToItsEndFailsTheCopy) {
  const FixtureTree tree;
  for (const char* name : {"a.txt", "b.txt", "c.txt", "sub/d.txt", "sub/e.txt"})
    tree.file(std::string("src/") + name, name);
  struct Case {
    int reads;
    bool whole;
  };
  // Twelve reads copy it all: six items (with "." and "..") and the end of
  // src, four and the end of sub. The last of them is the end of a folder.
  const Case cases[] = {{0, false}, {5, false}, {11, false}, {12, true}};
  // With 11 reads only the last end of a folder goes unseen. Every file may have been copied by
  // then, but the copy cannot know that, so it must fail as well.
  for (const Case& c : cases) {
    const std::string target = tree / ("copy-" + std::to_string(c.reads));
    reads_before_failure = c.reads;
    const Result<void> copied = copy_tree(tree / "src", target, FailedCopy::stays, read_until_failure);
    if (c.whole) {
      EXPECT_TRUE(copied) << copied.error();
      EXPECT_EQ(tree.read("copy-12/sub/e.txt"), "sub/e.txt");
    } else {
      EXPECT_EQ(copied.error(), os_error_text(EIO)) << c.reads << " reads";
      EXPECT_TRUE(tree.exists("copy-" + std::to_string(c.reads))) << "what was made stays";
      // As a move copies: all or nothing.
      reads_before_failure = c.reads;
      // A fresh target, because the first copy leaves its partial result at the other one.
      const std::string taken_back = target + "-taken-back";
      EXPECT_EQ(copy_tree(tree / "src", taken_back, FailedCopy::taken_back, read_until_failure).error(),
                os_error_text(EIO));
      EXPECT_FALSE(fs::exists(taken_back)) << c.reads << " reads";
    }
  }
}

TEST(Walks, AFolderThatCannotBeReadToItsEndIsNeverTakenForWhole) {
  const FixtureTree tree;
  for (const char* name : {"t/a.txt", "t/b.txt", "t/sub/c.txt", "t/sub/d.txt"}) tree.file(name, "12345");
  const std::string root = tree / "t";
  struct Case {
    int reads;
    // The listing reads only t, so six reads are enough for it, and 8 succeeds here while the
    // count still fails.
    bool listed;
    std::optional<std::size_t> found;  // by the search, of the five items below t
    bool counted;
  };
  // Six reads list t (".", "..", three items, the end), five more sub; the
  // walks read t first, then sub. Which item of t comes first is the file
  // system's choice, and with it whether sub is entered before t fails.
  const Case cases[] = {
      {0, false, 0, false}, {3, false, std::nullopt, false}, {8, true, 3, false}, {9, true, 4, false},
      {11, true, 5, true},
  };
  // What a call answered: its error text, or that it answered a value.
  const auto outcome = [](const Result<json>& answer) { return answer ? std::string("a value") : answer.error(); };
  const std::string failed = os_error_text(EIO);
  for (const Case& c : cases) {
    reads_before_failure = c.reads;
    const Result<json> listed = list_folder(root, read_until_failure);
    EXPECT_EQ(outcome(listed), c.listed ? "a value" : failed) << c.reads << " reads";
    if (c.listed && listed) {
      EXPECT_EQ(read_back(*listed).at("entries").size(), 3u);
    }

    reads_before_failure = c.reads;
    // An empty query matches every item, so the number found is the number reached. A failed read
    // does not make the search an error: it returns what it has, with "complete" false.
    const json found = read_back(search_tree(root, "", 500, search_visit_cap, read_until_failure));
    if (c.found) {
      EXPECT_EQ(found.at("entries").size(), *c.found) << c.reads << " reads";
    }
    EXPECT_EQ(found.at("complete"), c.reads == 11) << c.reads << " reads";

    reads_before_failure = c.reads;
    const Result<json> counted = properties(root, properties_visit_cap, read_until_failure);
    EXPECT_EQ(outcome(counted), c.counted ? "a value" : failed) << c.reads << " reads";
    if (c.counted && counted) {
      // Four files of five bytes make 20; the one folder is sub, as t itself is not counted.
      EXPECT_EQ(counted->at("contains"), json({{"bytes", 20}, {"dirs", 1}, {"files", 4}}));
    }
  }
  // A fourth read would fail with EIO, so an answer shows that the walk stopped within three.
  reads_before_failure = 3;
  EXPECT_TRUE(properties(root, 1, read_until_failure)) << "a walk that ends at its cap reads no further";
}

TEST(CopyTree, NeverCrossesIntoAnotherFileSystem) {
  const FixtureTree tree;
  tree.file("photos/a.jpg", "jpeg");
  // Mounted before b.jpg is written, so that the file lies on the tmpfs and not in the folder
  // beneath. Declared after the tree, it is also destroyed before the tree is removed.
  const testing::TmpfsMount usb(tree / "photos/usb");
  if (!usb.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  tree.file("photos/usb/b.jpg", "on the stick");
  // The boundary is the file system of the folder being copied. From photos, the mount at usb is
  // foreign and fails the copy; with usb itself as the source, its tmpfs is the home file system
  // and is copied.
  EXPECT_EQ(copy_tree(tree / "photos", tree / "copy").error(), copy_holds_a_mount);
  EXPECT_FALSE(tree.exists("copy/usb/b.jpg"));
  EXPECT_TRUE(copy_tree(tree / "photos/usb", tree / "stick")) << "a mount point asked for by itself";
  EXPECT_EQ(tree.read("stick/b.jpg"), "on the stick");
}

std::vector<std::string> names_of(const json& found) {
  std::vector<std::string> names;
  // Kept in a variable because at() returns a reference into it; before C++23 a range-for does not
  // keep such a temporary alive.
  const json read = read_back(found);
  for (const json& entry : read.at("entries")) names.push_back(entry.at("name"));
  return names;
}

TEST(Search, StopsAtTheVisitCapAndSaysItIsIncomplete) {
  const FixtureTree tree;
  for (const char* name : {"one.log", "two.log", "three.txt", "four.log"}) tree.file(name);
  // The cap counts items visited, not matches: all four files are visited though only three match.
  const json all = read_back(search_tree(tree.root().string(), ".log", 500, 4));
  EXPECT_EQ(all.at("entries").size(), 3u);
  EXPECT_TRUE(all.at("complete")) << "exactly the cap is a whole walk";
  // The fourth file is what makes this walk incomplete; the three already visited are still
  // returned.
  const json capped = read_back(search_tree(tree.root().string(), "", 500, 3));
  EXPECT_EQ(capped.at("entries").size(), 3u);
  EXPECT_FALSE(capped.at("complete"));
}

TEST(Search, FoldsCaseFully) {
  const FixtureTree tree;
  for (const char* name : {"ΟΔΟΣΟΣ.txt", "Straße.md", "ПРИВЕТ.doc", "plain.txt"}) tree.file(name);
  // Plain lower-casing would miss some of these. Folding turns "ß" into "ss", so "STRASSE" finds
  // "Straße.md", and it makes both small sigmas one letter, so "ΟΔΟΣ" matches in the middle of a
  // word and "οδοσος" at its end.
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {"ΟΔΟΣ", {"ΟΔΟΣΟΣ.txt"}},   {"οδοσος", {"ΟΔΟΣΟΣ.txt"}}, {"STRASSE", {"Straße.md"}},
      {"привет", {"ПРИВЕТ.doc"}}, {"PLAIN", {"plain.txt"}},   {"ß", {"Straße.md"}},
  };
  for (const auto& [query, names] : cases)
    EXPECT_EQ(names_of(search_tree(tree.root().string(), query, 500)), names) << query;
}

}  // namespace
}  // namespace kovel::file_manager
