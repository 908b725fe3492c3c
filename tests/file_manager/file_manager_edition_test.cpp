// The file-manager commands in their own edition, called through the
// dispatcher from the application's own page, on fixture trees: listing,
// search, preview, creating, renaming, opening through the xdg-open
// stand-in, moving, copying, the trash and properties, failures included.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "config/build_settings.h"
#include "config/start_address.h"
#include "file_manager/file_manager_commands.h"
#include "file_manager/fixture_tree.h"
#include "file_manager/preview.h"
#include "file_manager/tmpfs_mount.h"
#include "file_manager/transfer.h"
#include "support/answers.h"
#include "support/shell_calls.h"
#include "support/stand_ins.h"
#include "util/base64.h"
#include "util/os_error.h"

namespace kovel::file_manager {
namespace {

namespace fs = std::filesystem;
using kovel::testing::Argv;
using kovel::testing::FixtureTree;
using kovel::testing::ProgramDirectory;
using nlohmann::json;

// HOME and the XDG folders of a fixture home, set before GLib first reads
// them (it keeps what it read for the life of the process): the trash lives
// on the fixtures' file system, and the user-dirs file switches one place
// off, moves two and leaves the rest to their English names.
class FixtureHome : public ::testing::Environment {
 public:
  // GoogleTest calls this once, before the first test, so the tests share one home and one trash.
  void SetUp() override {
    home_ = std::make_unique<FixtureTree>();
    const std::string home = home_->root().string();
    // The last argument has setenv replace a value the environment already holds; the user's real
    // home must not be used.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (*home_ / ".local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (*home_ / ".config").c_str(), 1);
    // A place set to the home folder itself counts as switched off. Music is not mentioned, so it
    // falls back to its English name under HOME.
    home_->file(".config/user-dirs.dirs",
                "XDG_DESKTOP_DIR=\"$HOME/\"\n"
                "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                "XDG_PICTURES_DIR=\"$HOME/Pics\"\n");
    // Desktop and Documents exist although no place may point to them: a lookup that ignored the
    // file above would find them. Downloads is configured but not made, which covers a place whose
    // folder is absent.
    for (const char* folder : {"Desktop", "Docs", "Pics", "Music", "Documents"}) home_->folder(folder);
  }
  void TearDown() override { home_.reset(); }

  // Static, so that tests reach the home without holding the environment object.
  static std::unique_ptr<FixtureTree> home_;
};
// Null until SetUp has run, so nothing may use it during static initialisation. GoogleTest owns
// the object registered below and deletes it.
std::unique_ptr<FixtureTree> FixtureHome::home_;
::testing::Environment* const fixture_home = ::testing::AddGlobalTestEnvironment(new FixtureHome);

json failure(std::string text) { return {{"error", std::move(text)}}; }
// Built from the errno value, so that the expectations follow the system's own wording.
json os_failure(int code) { return failure(os_error_text(code)); }

// Gives each test a new tree and its own dispatcher, but the home and its trash outlast the test.
// A test that looks into the trash therefore needs names that no other test sends there.
class FileManagerEditionTest : public ::testing::Test {
 protected:
  FileManagerEditionTest() : calls_({file_manager_commands()}) {
    // The commands serve only the application's own page, so the main window has to be on the
    // start address before the first call.
    static_cast<void>(calls_.backend().navigate("main", std::string(config::start_url)));
  }

  json call(const std::string& command, json args = json::object()) { return calls_.call(command, std::move(args)); }

  // at throws on an answer without entries, so a listing that failed ends the test instead of
  // passing for an empty folder.
  std::vector<std::string> names(const json& answer) {
    std::vector<std::string> found;
    for (const json& entry : answer.at("entries")) found.push_back(entry.at("name"));
    return found;
  }
  std::vector<std::string> listed(const std::string& folder) { return names(call("fm_list", {{"path", folder}})); }

  const FixtureTree& home() { return *FixtureHome::home_; }
  std::string trashed(std::string_view name) { return home() / (std::string(".local/share/Trash/files/") += name); }
  // The trash keeps the content in files and a record of it in info: a.txt has
  // info/a.txt.trashinfo. Both helpers give the plain name, which holds as long as that name was
  // still free in the trash.
  std::string trash_info(std::string_view name) {
    return home() / (std::string(".local/share/Trash/info/") += std::string(name) + ".trashinfo");
  }

  // Declared before calls_ and so destroyed after it: the folder outlasts the dispatcher whose
  // commands work in it.
  FixtureTree tree_;
  kovel::testing::ShellCalls calls_;
};

TEST_F(FileManagerEditionTest, IsTheFileManagerEditionAndServesOnlyTheOwnPage) {
  EXPECT_TRUE(config::panel_gate(config::Panel::file_manager));
  const json not_own = failure("file manager: not the application's own page");
  const std::string file = tree_.file("a.txt");
  // One well-formed call for each command, so that the answer can be put down to the calling page
  // and not to the arguments.
  const std::pair<std::string, json> calls[] = {
      {"fm_roots", json::object()},
      {"fm_list", {{"path", tree_.root().string()}}},
      {"fm_search", {{"root", tree_.root().string()}, {"query", "a"}}},
      {"fm_preview", {{"path", file}}},
      {"fm_props", {{"path", file}}},
      {"fm_open", {{"path", file}}},
      {"fm_new_file", {{"path", tree_ / "new"}}},
      {"fm_mkdir", {{"path", tree_ / "folder"}}},
      {"fm_rename", {{"path", file}, {"name", "b.txt"}}},
      {"fm_move", {{"sources", {file}}, {"dest", tree_ / "folder"}}},
      {"fm_copy", {{"sources", {file}}, {"dest", tree_ / "folder"}}},
      {"fm_trash", {{"paths", {file}}}},
  };
  for (const auto& [command, args] : calls) EXPECT_EQ(calls_.call(command, args, "private-b"), not_own) << command;
  // Now the main window itself, on another host. Its label alone does not make its page the
  // application's own.
  static_cast<void>(calls_.backend().navigate("main", "https://elsewhere.example/app/file-manager"));
  EXPECT_EQ(call("fm_list", {{"path", tree_.root().string()}}), not_own);
  // Back on the start address, or the listing that proves nothing changed would be refused too.
  static_cast<void>(calls_.backend().navigate("main", std::string(config::start_url)));
  EXPECT_EQ(listed(tree_.root().string()), std::vector<std::string>{"a.txt"}) << "nothing was made, renamed or moved";
}

TEST_F(FileManagerEditionTest, APathWithANulIsRefusedBeforeItCanNameTheFolderBeforeTheNul) {
  tree_.file("a/kept.txt");
  // Cut at the NUL, as a C call would read it, this text names the folder a, which exists and has
  // a file in it. A command that missed the NUL would thus find something to act on.
  const std::string cut = (tree_ / "a") + std::string(1, '\0') + "x";
  const json invalid = failure("invalid path");
  // fm_props answers "not found" where the others answer "invalid path". In fm_copy the source is
  // good and the destination has the NUL, so both ends are covered.
  const std::tuple<std::string, json, json> calls[] = {
      {"fm_list", {{"path", cut}}, invalid},
      {"fm_preview", {{"path", cut}}, invalid},
      {"fm_props", {{"path", cut}}, failure("not found")},
      {"fm_open", {{"path", cut}}, invalid},
      {"fm_new_file", {{"path", cut}}, invalid},
      {"fm_mkdir", {{"path", cut}}, invalid},
      {"fm_rename", {{"path", cut}, {"name", "b"}}, invalid},
      {"fm_move", {{"sources", {cut}}, {"dest", tree_ / "elsewhere"}}, invalid},
      {"fm_copy", {{"sources", {tree_ / "a"}}, {"dest", cut}}, invalid},
      {"fm_trash", {{"paths", {cut}}}, invalid},
  };
  for (const auto& [command, args, answer] : calls) EXPECT_EQ(call(command, args), answer) << command;
  EXPECT_EQ(listed(tree_.root().string()), std::vector<std::string>{"a"}) << "nothing was made, moved or trashed";
  EXPECT_EQ(listed(tree_ / "a"), std::vector<std::string>{"kept.txt"});
}

// Two names that the system keeps apart but plain U+FFFD replacement would
// show alike: a byte that is not UTF-8, and the real U+FFFD character.
class NamesThatAreNotUtf8 : public FileManagerEditionTest {
 protected:
  static constexpr std::string_view byte_name = "a\xff", replacement_name = "a\xEF\xBF\xBD";
  // A byte that is not UTF-8 is shown as U+FFFD and its two lower-case hex digits, so 0xFF becomes
  // the marker and ff. The real character is shown as two markers. That makes the shown text
  // reversible, and a path from a listing leads back to one entry.
  static constexpr std::string_view byte_shown =
                                        "a\uFFFD"
                                        "ff",
                                    replacement_shown = "a\uFFFD\uFFFD";

  // The contents have 4 and 11 bytes, so a mix-up of the two files shows in the size as well as in
  // the text.
  NamesThatAreNotUtf8() {
    tree_.file(std::string("d/") += byte_name, "byte");
    tree_.file(std::string("d/") += replacement_name, "replacement");
    tree_.folder("into");
  }
  std::string shown(std::string_view relative) const { return tree_ / relative; }
  // Each entry's content by the name it has on disk, in d.
  std::map<std::string, std::string> folder_d() const {
    // Reads the disk directly and not through the commands under test, and keeps the raw bytes of
    // the names. What is not a regular file is mapped to an empty text.
    std::map<std::string, std::string> found;
    for (const auto& item : fs::directory_iterator(tree_ / "d"))
      found[item.path().filename().string()] =
          item.is_regular_file() ? tree_.read("d/" + item.path().filename().string()) : "";
    return found;
  }
  // These initialisers run before the constructor's body makes the files. That is fine because
  // they only join text to the root of tree_, which the base class has already made.
  const std::string byte_path = shown(std::string("d/") += byte_shown);
  const std::string replacement_path = shown(std::string("d/") += replacement_shown);
};

TEST_F(NamesThatAreNotUtf8, ListSearchPreviewAndPropertiesTellThemApart) {
  const json listing = call("fm_list", {{"path", tree_ / "d"}});
  ASSERT_EQ(listing.at("entries").size(), 2u) << listing;
  std::map<std::string, std::string> path_of;
  // Keyed by the shown name: had both files been shown alike, the map would hold one entry instead
  // of two.
  for (const json& entry : listing.at("entries")) path_of[entry.at("name")] = entry.at("path");
  EXPECT_EQ(path_of, (std::map<std::string, std::string>{{std::string(byte_shown), byte_path},
                                                         {std::string(replacement_shown), replacement_path}}));

  std::set<std::string> found;
  // The capital A must find both names, since search ignores case.
  const json search = call("fm_search", {{"root", tree_ / "d"}, {"query", "A"}});
  for (const json& entry : search.at("entries")) found.insert(entry.at("path").get<std::string>());
  EXPECT_EQ(found, (std::set<std::string>{byte_path, replacement_path}));
  // The query is the marker and ff. It is part of the byte's shown name but not of the two markers
  // of the other, hence one match.
  EXPECT_EQ(call("fm_search", {{"root", tree_ / "d"}, {"query", "\uFFFDff"}}).at("entries").size(), 1u)
      << "a name is matched as it is shown";

  EXPECT_EQ(call("fm_preview", {{"path", byte_path}}).at("text"), "byte");
  EXPECT_EQ(call("fm_preview", {{"path", replacement_path}}).at("text"), "replacement");
  EXPECT_EQ(call("fm_props", {{"path", byte_path}}).at("size"), 4);
  EXPECT_EQ(call("fm_props", {{"path", replacement_path}}).at("size"), 11);
  EXPECT_EQ(call("fm_props", {{"path", replacement_path}}).at("name"), replacement_shown);
}

// The steps build on each other: each starts from what the one before left in d, so they cannot be
// reordered freely.
TEST_F(NamesThatAreNotUtf8, EveryChangeReachesTheEntryThePathNamesAndNoOther) {
  EXPECT_EQ(call("fm_trash", {{"paths", {byte_path}}}), json({{"done", 1}}));
  EXPECT_EQ(folder_d(), (std::map<std::string, std::string>{{std::string(replacement_name), "replacement"}}));
  // Looked up by the raw byte: the name in the trash is the one on disk, not the shown one.
  EXPECT_EQ(fs::symlink_status(trashed(byte_name)).type(), fs::file_type::regular);

  // Made again, since the first one is in the trash now.
  tree_.file(std::string("d/") += byte_name, "byte");
  // A new name is read in the shown form too: the marker and fe become the single byte 0xFE on
  // disk. The rename after this one goes the same way back to 0xFF.
  EXPECT_EQ(call("fm_rename", {{"path", byte_path},
                               {"name",
                                "b\uFFFD"
                                "fe"}}),
            json({{"path", shown("d/b\uFFFD"
                                 "fe")}}));
  EXPECT_EQ(tree_.read("d/b\xfe"), "byte");
  EXPECT_EQ(call("fm_rename", {{"path", shown("d/b\uFFFD"
                                              "fe")},
                               {"name", std::string(byte_shown)}}),
            json({{"path", byte_path}}));

  // The name is taken, so a number is added. It goes behind the whole escape, and on disk behind
  // the byte: 0xFF, then " (2)".
  EXPECT_EQ(call("fm_new_file", {{"path", byte_path}}), json({{"path", shown("d/a\uFFFD"
                                                                             "ff (2)")}}));
  EXPECT_TRUE(tree_.exists("d/a\xff (2)"));
  EXPECT_EQ(call("fm_mkdir", {{"path", replacement_path}}), json({{"path", shown("d/a\uFFFD\uFFFD (2)")}}));
  EXPECT_TRUE(fs::is_directory(tree_ / "d/a\xEF\xBF\xBD (2)"));
  // No such entry exists yet, so a shown path is turned back into bytes even for something about
  // to be made: the marker and 80 make the byte 0x80.
  EXPECT_EQ(call("fm_mkdir", {{"path", shown("d/new\uFFFD"
                                             "80")}}),
            json({{"path", shown("d/new\uFFFD"
                                 "80")}}));
  EXPECT_TRUE(fs::is_directory(tree_ / "d/new\x80"));

  EXPECT_EQ(call("fm_copy", {{"sources", {replacement_path}}, {"dest", tree_ / "into"}}), json({{"done", 1}}));
  EXPECT_EQ(tree_.read(std::string("into/") += replacement_name), "replacement");
  // Source and destination are both given in shown form, and both must be turned back.
  EXPECT_EQ(call("fm_move", {{"sources", {byte_path}},
                             {"dest", shown("d/new\uFFFD"
                                            "80")}}),
            json({{"done", 1}}));
  EXPECT_EQ(tree_.read(std::string("d/new\x80/") += byte_name), "byte");
  EXPECT_EQ(tree_.read(std::string("d/") += replacement_name), "replacement");

  ProgramDirectory programs{ProgramDirectory::Search::only};
  programs.add_stand_in("xdg-open");
  EXPECT_EQ(call("fm_open", {{"path", replacement_path}}), nullptr);
  // The program gets the name's real bytes. The shown text, with its two markers, would name no
  // file.
  EXPECT_EQ(programs.runs_once(1), (std::vector<Argv>{{"xdg-open", tree_ / ("d/" + std::string(replacement_name))}}));
}

TEST_F(NamesThatAreNotUtf8, ATextNoListingGivesIsRefusedAndChangesNothing) {
  // The two names that replacement would merge are still apart on disk at the end only if none of
  // these texts is taken for one of them.
  const json invalid = failure("invalid path");
  // The names as plain replacement would show them, an escape of a byte
  // that needs none, digits a listing never writes, a marker on its own.
  for (const std::string& text : {shown("d/a\uFFFD"),
                                  shown("d/\uFFFD"
                                        "61\uFFFD"
                                        "ff"),
                                  shown("d/a\uFFFD"
                                        "FF"),
                                  shown("d/a\uFFFD"
                                        "f")}) {
    // fm_search finds nothing and fm_props says "not found"; the others refuse the path. For
    // fm_move and fm_trash a good path stands before the bad one, so the whole list must be judged
    // before the first entry is touched. A lone marker is no valid new name either.
    const std::tuple<std::string, json, json> calls[] = {
        {"fm_list", {{"path", text}}, invalid},
        {"fm_search", {{"root", text}, {"query", ""}}, json({{"complete", true}, {"entries", json::array()}})},
        {"fm_preview", {{"path", text}}, invalid},
        {"fm_props", {{"path", text}}, failure("not found")},
        {"fm_open", {{"path", text}}, invalid},
        {"fm_new_file", {{"path", text}}, invalid},
        {"fm_mkdir", {{"path", text}}, invalid},
        {"fm_rename", {{"path", text}, {"name", "b"}}, invalid},
        {"fm_rename", {{"path", byte_path}, {"name", "b\uFFFD"}}, failure("invalid name")},
        {"fm_move", {{"sources", {byte_path, text}}, {"dest", tree_ / "into"}}, invalid},
        {"fm_copy", {{"sources", {byte_path}}, {"dest", text}}, invalid},
        {"fm_trash", {{"paths", {replacement_path, text}}}, invalid},
    };
    for (const auto& [command, args, answer] : calls) EXPECT_EQ(call(command, args), answer) << command << " " << text;
  }
  EXPECT_EQ(folder_d(), (std::map<std::string, std::string>{{std::string(byte_name), "byte"},
                                                            {std::string(replacement_name), "replacement"}}));
  EXPECT_TRUE(fs::is_empty(tree_ / "into"));
}

TEST_F(FileManagerEditionTest, AHugeFolderDoesNotHoldAnotherWindowsCall) {
  const std::string huge = tree_.folder("huge");
  // Enough entries to keep the listing busy while a second call comes in. With the FIFO made below
  // there are 40,001.
  for (int i = 0; i < 40'000; ++i) {
    const std::string name = huge + "/entry-" + std::to_string(i);
    ::close(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  }
  tree_.fifo("huge/pipe");
  kovel::testing::Answers answers;
  // Dispatched by hand, because calls_.call returns only with the answer and the second call could
  // not overlap the first.
  shell::Call listing = answers.call("huge", "fm_list", json{{"path", huge}}, "main");
  // The own-page check goes by the page the call comes from, so a call built by hand needs the
  // main window's page filled in.
  listing.origin = calls_.backend().calling_page("main");
  calls_.shell().dispatcher().dispatch(std::move(listing), calls_.shell().app());

  // The refusal is the answer wanted here: the other window's page is not the application's own,
  // but its call still has to pass through the dispatcher while the listing is running.
  EXPECT_EQ(calls_.call("fm_roots", json::object(), "private-b"),
            failure("file manager: not the application's own page"));
  EXPECT_EQ(answers.times_answered("huge"), 0u) << "the other window was answered while the folder was read";
  ASSERT_TRUE(answers.wait_for(1));
  const shell::Answer listed = answers.answer("huge");
  ASSERT_TRUE(listed.ok);
  const auto* text = shell::written_text(listed.value);
  // written_text gives a pointer that is null when the value is something else, and the next line
  // reads through it.
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(json::parse(text->begin(), text->end()).at("entries").size(), 40'001u);
}

TEST_F(FileManagerEditionTest, RootsNameTheSystemRootAndTheUsersPlaces) {
  const json roots = call("fm_roots");
  EXPECT_EQ(roots.at("sep"), "/");
  ASSERT_FALSE(roots.at("drives").empty());
  EXPECT_EQ(roots.at("drives")[0], json({{"name", "/"}, {"path", "/"}}));
  // /proc is mounted on a running system, yet it is no drive a user would browse.
  for (const json& drive : roots.at("drives")) EXPECT_NE(drive.at("path"), "/proc");
  EXPECT_EQ(roots.at("places"), json::array({
                                    {{"id", "home"}, {"path", home().root().string()}},
                                    {{"id", "documents"}, {"path", home() / "Docs"}},
                                    {{"id", "pictures"}, {"path", home() / "Pics"}},
                                    {{"id", "music"}, {"path", home() / "Music"}},
                                }))
      << "desktop is switched off (set to home), downloads and videos do not exist";
}

TEST_F(FileManagerEditionTest, ListSortsFoldersFirstAndNamesTheParent) {
  tree_.folder("empty");
  // The whole answer is compared, so an empty folder must give an empty array, not null or a
  // missing key.
  EXPECT_EQ(call("fm_list", {{"path", tree_ / "empty"}}),
            json({{"entries", json::array()}, {"parent", tree_.root().string()}, {"path", tree_ / "empty"}}));

  // Four files, two folders, a dangling link and a name that is not UTF-8 make the eight entries
  // expected below.
  for (const char* name : {"b.txt", "a.txt", "Same", "same"}) tree_.file(std::string("mix/") + name);
  for (const char* name : {"c", "A"}) tree_.folder(std::string("mix/") + name);
  tree_.link("mix/dangling", tree_ / "gone");
  tree_.file("mix/bad\xfe");
  const std::vector<std::string> order = listed(tree_ / "mix");
  ASSERT_EQ(order.size(), 8u);
  // The folders A and c come before a.txt, so being a folder counts before the name does. Within
  // each group the names follow without regard to case.
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
            (std::vector<std::string>{"A", "c", "a.txt", "b.txt"}));
  EXPECT_EQ(std::vector<std::string>(order.begin() + 4, order.begin() + 5), std::vector<std::string>{"bad\uFFFD"
                                                                                                     "fe"});
  // The dangling link is sorted among the files, since there is no folder behind it.
  EXPECT_EQ(order[5], "dangling");
  EXPECT_TRUE((order[6] == "Same" && order[7] == "same") || (order[6] == "same" && order[7] == "Same"))
      << "names equal but for case keep the listing's order, side by side";

  // The path comes back as it was given, with its slash, but the slash neither changes the parent
  // nor is doubled in the entries' paths.
  const json with_slash = call("fm_list", {{"path", tree_ / "mix/"}});
  EXPECT_EQ(with_slash.at("path"), tree_ / "mix/");
  EXPECT_EQ(with_slash.at("parent"), tree_.root().string());
  EXPECT_EQ(with_slash.at("entries")[0].at("path"), tree_ / "mix/A");
  // The root has no folder above it, which is told by null.
  EXPECT_EQ(call("fm_list", {{"path", "/"}}).at("parent"), nullptr);

  EXPECT_EQ(call("fm_list", {{"path", tree_ / "missing"}}), os_failure(ENOENT));
  EXPECT_EQ(call("fm_list", {{"path", tree_ / "mix/a.txt"}}), os_failure(ENOTDIR));
  // The explicit length of 7 keeps the NUL in the string; built from the plain literal it would
  // end at /tmp, a folder that exists.
  EXPECT_EQ(call("fm_list", {{"path", std::string("/tmp\0/x", 7)}}), failure("invalid path"));
  // An entry with a name that is no UTF-8 is shown with its byte, and the
  // path shown reaches it.
  EXPECT_EQ(call("fm_rename", {{"path", tree_ / "mix/bad\uFFFD"
                                                "fe"},
                               {"name", "good"}}),
            json({{"path", tree_ / "mix/good"}}));
}

TEST_F(FileManagerEditionTest, ListShowsALinkByItsTargetAndADanglingLinkByItself) {
  tree_.folder("target");
  // A date far in the past: the link was made just now, so its own time could not be mistaken for
  // the target's.
  tree_.set_modified("target", 1'600'000'000);
  tree_.link("in/to-target", tree_ / "target");
  tree_.link("in/dangling", tree_ / "gone-for-good");
  const json entries = call("fm_list", {{"path", tree_ / "in"}}).at("entries");
  // to-target comes first although d sorts before t, because a link to a folder is listed as a
  // folder.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].at("name"), "to-target");
  EXPECT_EQ(entries[0].at("dir"), true);
  EXPECT_EQ(entries[0].at("link"), true);
  EXPECT_EQ(entries[0].at("modified"), 1'600'000'000);
  EXPECT_EQ(entries[1].at("name"), "dangling");
  EXPECT_EQ(entries[1].at("dir"), false);
  EXPECT_EQ(entries[1].at("link"), true);
  // The size of a link is the length of the path it holds, here that of a target which does not
  // exist.
  EXPECT_EQ(entries[1].at("size"), (tree_ / "gone-for-good").size());
  // The json object keeps its keys sorted, so this is alphabetical order and not the order of
  // writing. The comparison fixes the exact set of fields a listing entry has.
  std::vector<std::string> keys;
  for (const auto& [key, value] : entries[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"created", "dir", "ext", "hidden", "link", "modified", "name", "path",
                                            "readonly", "size"}));
}

TEST_F(FileManagerEditionTest, SearchWalksDepthFirstAndNeverEntersALink) {
  // root: hit-1, x/ (hit-x, deeper/hit-deep), y/ (hit-y), loop -> root
  tree_.file("t/hit-1");
  tree_.file("t/x/hit-x");
  tree_.file("t/x/deeper/hit-deep");
  tree_.file("t/y/hit-y");
  tree_.link("t/hit-loop", tree_ / "t");
  // The capital query must match the lower-case names. The link leads back to the root, so a
  // search that entered it would go round and report the same files again.
  const json found = call("fm_search", {{"root", tree_ / "t"}, {"query", "HIT"}});
  EXPECT_TRUE(found.at("complete"));
  std::vector<std::string> hits = names(found);
  ASSERT_EQ(hits.size(), 5u);
  // The file system decides in which order the root's two matches are read, so they are sorted
  // before the comparison.
  std::sort(hits.begin(), hits.begin() + 2);
  EXPECT_EQ(std::vector<std::string>(hits.begin(), hits.begin() + 2), (std::vector<std::string>{"hit-1", "hit-loop"}))
      << "the root's own matches come first; the link matches but is not entered";
  // The subfolders come last pushed first; which of x and y is listed first is the file system's.
  const std::vector<std::string> rest(hits.begin() + 2, hits.end());
  // In both accepted orders hit-deep follows hit-x directly: one branch is finished before the
  // next begins.
  EXPECT_TRUE(rest == (std::vector<std::string>{"hit-y", "hit-x", "hit-deep"}) ||
              rest == (std::vector<std::string>{"hit-x", "hit-deep", "hit-y"}))
      << ::testing::PrintToString(rest);

  // With a limit of 0 the search stops before the first match and must not claim to be complete.
  EXPECT_EQ(call("fm_search", {{"root", tree_ / "t"}, {"query", "hit"}, {"limit", 0}}),
            json({{"complete", false}, {"entries", json::array()}}));
  const json exactly = call("fm_search", {{"root", tree_ / "t"}, {"query", "hit"}, {"limit", 5}});
  EXPECT_EQ(exactly.at("entries").size(), 5u);
  EXPECT_FALSE(exactly.at("complete")) << "limit matches found: there may be more";
  // One more than the five matches there are, so the walk reaches its end and can say so.
  EXPECT_EQ(call("fm_search", {{"root", tree_ / "t"}, {"query", "hit"}, {"limit", 6}}).at("complete"), true);
  EXPECT_EQ(call("fm_search", {{"root", tree_ / "t/hit-1"}, {"query", ""}}),
            json({{"complete", true}, {"entries", json::array()}}))
      << "a root that is a file lists nothing";
  EXPECT_EQ(call("fm_search", {{"root", tree_ / "t" + std::string("\0/x", 3)}, {"query", ""}}),
            json({{"complete", true}, {"entries", json::array()}}))
      << "a root with a NUL names no folder, not the one before the NUL";
  // A limit of null is accepted and does not cut the search short.
  EXPECT_EQ(
      call("fm_search", {{"root", tree_ / "t"}, {"query", "hit-x"}, {"limit", nullptr}}).at("entries")[0].at("path"),
      tree_ / "t/x/hit-x");
}

std::string repeated(std::size_t size, char c = 'a') { return std::string(size, c); }

TEST_F(FileManagerEditionTest, PreviewChoosesByExtensionAndStopsAtTheLimits) {
  // The extension is in capitals, so the choice of image/jpeg shows that case does not matter.
  tree_.file("PHOTO.JPG", "\xff\xd8\xff");
  EXPECT_EQ(
      call("fm_preview", {{"path", tree_ / "PHOTO.JPG"}}),
      json({{"data", base64::encode(std::string_view("\xff\xd8\xff"))}, {"kind", "media"}, {"mime", "image/jpeg"}}));
  // A file of exactly the limit is still sent. Base64 writes 4 characters for 3 bytes, so
  // 12,582,912 bytes give the 16,777,216 characters expected below.
  tree_.file("clip.mp4", repeated(media_size_limit, 'v'));
  const json clip = call("fm_preview", {{"path", tree_ / "clip.mp4"}});
  EXPECT_EQ(clip.at("kind"), "media");
  EXPECT_EQ(clip.at("data").get<std::string>().size(), 16'777'216u);
  // One byte above the limit the answer is just the kind, with no data.
  tree_.file("long.webm", repeated(media_size_limit + 1, 'v'));
  EXPECT_EQ(call("fm_preview", {{"path", tree_ / "long.webm"}}), json({{"kind", "big"}}));

  struct Case {
    std::string name;
    std::string content;
    json answer;
  };
  // The character é takes two bytes. The first is the last byte inside the limit and the second
  // falls outside, so the half left over is shown as one U+FFFD.
  std::string cut = repeated(text_preview_limit - 1) + "\xc3\xa9" + repeated(100);  // é across the cap
  // The next two texts have a single NUL on either side of a border. At offset 7999 it is the
  // 8000th byte and makes the file binary; at offset 8000 it is no longer looked for and stays in
  // the text.
  std::string nul_inside = repeated(9000);
  nul_inside[7999] = '\0';
  std::string nul_after = repeated(9000);
  nul_after[8000] = '\0';
  // The names matter as little as possible here: README has no extension, nul-8000.dat is still
  // text, and eighth.txt is binary because of the NUL that is its last byte.
  const Case cases[] = {
      {"notes.txt", "", {{"kind", "text"}, {"text", ""}, {"truncated", false}}},
      {"README", "hello\n", {{"kind", "text"}, {"text", "hello\n"}, {"truncated", false}}},
      {"exact.log",
       repeated(text_preview_limit),
       {{"kind", "text"}, {"text", repeated(text_preview_limit)}, {"truncated", false}}},
      {"over.log",
       repeated(text_preview_limit + 1),
       {{"kind", "text"}, {"text", repeated(text_preview_limit)}, {"truncated", true}}},
      {"cut.txt", cut, {{"kind", "text"}, {"text", repeated(text_preview_limit - 1) + "\uFFFD"}, {"truncated", true}}},
      {"nul-7999.bin", nul_inside, {{"kind", "binary"}}},
      {"nul-8000.dat", nul_after, {{"kind", "text"}, {"text", nul_after}, {"truncated", false}}},
      {"eighth.txt", std::string("1234567\0", 8), {{"kind", "binary"}}},
  };
  for (const Case& c : cases) {
    tree_.file(c.name, c.content);
    EXPECT_EQ(call("fm_preview", {{"path", tree_ / c.name}}), c.answer) << c.name;
  }
}

TEST_F(FileManagerEditionTest, PreviewNeverBlocksOnAFifoOrADevice) {
  // Opening a FIFO for reading waits for a writer, and /dev/zero never ends. The links carry a
  // text and an image extension, so both ways of previewing have to look at what kind of file they
  // opened.
  tree_.fifo("pipe");
  tree_.link("zero.txt", "/dev/zero");
  tree_.link("zero.png", "/dev/zero");
  for (const char* name : {"pipe", "zero.txt", "zero.png"})
    EXPECT_EQ(call("fm_preview", {{"path", tree_ / name}}), json({{"kind", "binary"}})) << name;
  // Files under /proc report a size of 0, so a preview that trusted the size would come back
  // empty.
  const json status = call("fm_preview", {{"path", "/proc/self/status"}});
  EXPECT_EQ(status.at("kind"), "text") << "a file that claims no size is read all the same";
  EXPECT_TRUE(status.at("text").get<std::string>().starts_with("Name:"));
  // A folder with an image's extension must fail as a folder, not be read as media.
  tree_.folder("pictures.png");
  EXPECT_EQ(call("fm_preview", {{"path", tree_ / "pictures.png"}}), os_failure(EISDIR));
  EXPECT_EQ(call("fm_preview", {{"path", tree_ / "missing.txt"}}), os_failure(ENOENT));
}

TEST_F(FileManagerEditionTest, NewFileAndFolderTakeTheFirstFreeName) {
  tree_.file("Docs/New file.txt", "keep me");
  // The second name is held by a link to nowhere. It counts as taken, which is why the new file
  // gets number 3.
  tree_.link("Docs/New file (2).txt", tree_ / "nowhere");
  EXPECT_EQ(call("fm_new_file", {{"path", tree_ / "Docs/New file.txt"}}),
            json({{"path", tree_ / "Docs/New file (3).txt"}}));
  EXPECT_EQ(tree_.read("Docs/New file.txt"), "keep me");
  EXPECT_FALSE(fs::exists(tree_ / "nowhere")) << "a dangling link is never written through";
  // fm_new_file does not make missing folders; fm_mkdir below does, and creates a, b and c in one
  // call.
  EXPECT_EQ(call("fm_new_file", {{"path", tree_ / "no/such/folder/x"}}), os_failure(ENOENT));

  EXPECT_EQ(call("fm_mkdir", {{"path", tree_ / "a/b/c"}}), json({{"path", tree_ / "a/b/c"}}));
  EXPECT_TRUE(fs::is_directory(tree_ / "a/b/c"));
  EXPECT_EQ(call("fm_mkdir", {{"path", tree_ / "a/b/c"}}), json({{"path", tree_ / "a/b/c (2)"}}));
  // The answer is EEXIST and not ENOTDIR, because the command fails on making the folder New
  // file.txt.
  EXPECT_EQ(call("fm_mkdir", {{"path", tree_ / "Docs/New file.txt/x"}}), os_failure(EEXIST))
      << "a file where a folder above is wanted";
}

TEST_F(FileManagerEditionTest, RenameRefusesBadAndTakenNames) {
  const std::string report = tree_.file("report.txt", "r");
  // A link to nowhere occupies its name as well, although a check that follows links would call
  // the name free.
  tree_.link("taken", tree_ / "nowhere");
  // Linux itself forbids just the slash and the NUL in a name; the other characters are refused by
  // the command. The length of 3 keeps the NUL inside the last string.
  for (const std::string& name : std::vector<std::string>{"", "a/b", "what?", "a\\b", "c:", "st*r", "\"q\"", "<", ">",
                                                          "pi|pe", std::string("n\0l", 3)})
    EXPECT_EQ(call("fm_rename", {{"path", report}, {"name", name}}), failure("invalid name")) << name;
  EXPECT_EQ(call("fm_rename", {{"path", report}, {"name", "taken"}}), failure("a file with this name already exists"));
  // The entry's own name counts as taken too, so renaming to the same name is an error and not a
  // silent success.
  EXPECT_EQ(call("fm_rename", {{"path", report}, {"name", "report.txt"}}),
            failure("a file with this name already exists"));
  // ".." passes the check on characters and is stopped by the one after it, since that entry
  // exists in each folder.
  EXPECT_EQ(call("fm_rename", {{"path", report}, {"name", ".."}}), failure("a file with this name already exists"));
  EXPECT_EQ(call("fm_rename", {{"path", report}, {"name", "Report.md"}}), json({{"path", tree_ / "Report.md"}}));
  EXPECT_EQ(tree_.read("Report.md"), "r");
  EXPECT_EQ(call("fm_rename", {{"path", tree_ / "missing"}, {"name", "x"}}), os_failure(ENOENT));
}

TEST_F(FileManagerEditionTest, OpenHandsXdgOpenOneAbsolutePath) {
  ProgramDirectory programs{ProgramDirectory::Search::only};
  programs.add_stand_in("xdg-open");
  const std::string report = tree_.file("report (final).pdf");
  const std::pair<std::string, std::string> cases[] = {
      {"-x", tree_ / "-x"}, {"https://a", tree_ / "https://a"}, {report, report}};
  const auto saved = fs::current_path();
  // The relative paths are resolved against the working folder, which belongs to the whole process
  // and is therefore put back below.
  fs::current_path(tree_.root());
  for (const auto& [path, argument] : cases) {
    // The log is emptied for each case, so that the one run waited for belongs to this path.
    programs.clear_log();
    EXPECT_EQ(call("fm_open", {{"path", path}}), nullptr) << path;
    // Each opener runs detached, on its own time.
    EXPECT_EQ(programs.runs_once(1), (std::vector<Argv>{{"xdg-open", argument}})) << path;
  }
  fs::current_path(saved);
  programs.remove("xdg-open");
  EXPECT_EQ(call("fm_open", {{"path", report}}), failure("program not found"));
}

TEST_F(FileManagerEditionTest, MoveRenamesWithinAFileSystemAndRefusesIntoItself) {
  tree_.file("A/B/inner.txt");
  const std::string file = tree_.file("f.txt", "f");
  // The destination is the folder the file is already in. Its own name counts as taken there, so
  // it ends up as f (2).txt.
  EXPECT_EQ(call("fm_move", {{"sources", {file}}, {"dest", tree_.root().string()}}), json({{"done", 1}}));
  EXPECT_EQ(tree_.read("f (2).txt"), "f") << "moved beside itself under the next free name";

  const json into_itself = failure("cannot move a folder into itself");
  // A second way into A that does not show in the path's text.
  tree_.link("into-A", tree_ / "A/B");
  // These cover the folder itself, a folder inside it, one that does not exist yet, and two that
  // lead there through the link. into-A/../B is A/B once the link is followed, but would be a B
  // beside A if the dots were removed as text. A file given as its own destination gets the same
  // answer.
  const std::pair<std::string, std::string> refused[] = {
      {tree_ / "A", tree_ / "A/B"},    {tree_ / "A", tree_ / "A"},           {tree_ / "A", tree_ / "A/B/new/deeper"},
      {tree_ / "A", tree_ / "into-A"}, {tree_ / "A", tree_ / "into-A/../B"}, {tree_ / "f (2).txt", tree_ / "f (2).txt"},
  };
  for (const auto& [source, dest] : refused)
    EXPECT_EQ(call("fm_move", {{"sources", {source}}, {"dest", dest}}), into_itself) << source << " into " << dest;
  EXPECT_TRUE(tree_.exists("A/B/inner.txt"));

  // None of these ends in a name that the entry could have at the destination.
  for (const std::string& bad : std::vector<std::string>{"/", "", tree_ / "A/.."})
    EXPECT_EQ(call("fm_move", {{"sources", {bad}}, {"dest", tree_.root().string()}}), failure("bad source")) << bad;

  const std::string twice = tree_.file("twice.txt");
  tree_.folder("to");
  // Both entries are there when the call starts, but the first move takes the file away from the
  // second. What was moved before the failure stays moved.
  EXPECT_EQ(call("fm_move", {{"sources", {twice, twice}}, {"dest", tree_ / "to"}}), os_failure(ENOENT));
  EXPECT_TRUE(tree_.exists("to/twice.txt"));
  // The source is a file, so the missing destination is not created for it, unlike for the folder
  // below.
  EXPECT_EQ(call("fm_move", {{"sources", {tree_ / "to/twice.txt"}}, {"dest", tree_ / "nowhere"}}), os_failure(ENOENT))
      << "a failed rename other than across file systems is never turned into a copy";
  EXPECT_TRUE(tree_.exists("to/twice.txt"));
  EXPECT_EQ(call("fm_move", {{"sources", {tree_ / "to"}}, {"dest", tree_ / "made/for/it"}}), json({{"done", 1}}))
      << "a folder makes the destination it is moved to";
  EXPECT_TRUE(tree_.exists("made/for/it/to/twice.txt"));
}

TEST_F(FileManagerEditionTest, MoveAcrossFileSystemsCopiesAndTrashesTheSource) {
  // /dev/shm is another file system than the tree's, so a plain rename fails there and the move
  // has to copy.
  const FixtureTree elsewhere("/dev/shm");
  const std::string source = tree_.file("crossing/data.bin", repeated(300'000, 'd'));
  tree_.file("crossing/sub/note.txt", "n");
  tree_.link("crossing/up", "..");
  // The trash is shared by the tests, so the name includes that of the tree's own root folder. A
  // clash would have the trash pick another name, and the lookups below would miss.
  const std::string name = tree_.root().filename().string() + "-crossing";
  fs::rename(tree_ / "crossing", tree_ / name);
  EXPECT_EQ(call("fm_move", {{"sources", {tree_ / name}}, {"dest", elsewhere.root().string()}}), json({{"done", 1}}));
  EXPECT_EQ(elsewhere.read(name + "/data.bin"), repeated(300'000, 'd'));
  EXPECT_EQ(elsewhere.read(name + "/sub/note.txt"), "n");
  // The link still holds the same relative text; it was neither followed nor rewritten.
  EXPECT_EQ(fs::read_symlink(elsewhere / (name + "/up")), "..");
  EXPECT_FALSE(tree_.exists(name));
  // The source is not deleted but found whole in the trash, with a record that allows it to be
  // restored.
  EXPECT_TRUE(fs::exists(trashed(name) + "/data.bin"));
  std::ifstream info(trash_info(name));
  std::string first_line;
  std::getline(info, first_line);
  EXPECT_EQ(first_line, "[Trash Info]");
}

TEST_F(FileManagerEditionTest, CopyMakesFreeNamesKeepsLinksAndRefusesIntoItself) {
  tree_.file("Photos/a.jpg", "jpeg");
  // Followed, these links would draw in the parent folder or the whole file system, and opening
  // the FIFO would block. The copy has to make each of them again as what it is.
  tree_.link("Photos/up", "..");
  tree_.link("Photos/root", "/");
  tree_.fifo("Photos/pipe");
  // The destination is the folder that already has Photos in it, so the copy takes the name Photos
  // (2).
  EXPECT_EQ(call("fm_copy", {{"sources", {tree_ / "Photos"}}, {"dest", tree_.root().string()}}), json({{"done", 1}}));
  EXPECT_EQ(tree_.read("Photos (2)/a.jpg"), "jpeg");
  EXPECT_EQ(fs::read_symlink(tree_ / "Photos (2)/up"), "..");
  EXPECT_EQ(fs::read_symlink(tree_ / "Photos (2)/root"), "/") << "a link to / stays a link";
  EXPECT_TRUE(fs::is_fifo(tree_ / "Photos (2)/pipe"));

  // A link to the source: comparing the two paths as text would not reveal that they are the same
  // folder.
  tree_.link("shortcut", tree_ / "Photos");
  EXPECT_EQ(call("fm_copy", {{"sources", {tree_ / "Photos"}}, {"dest", tree_ / "shortcut"}}),
            failure("cannot copy a folder into itself"));
  EXPECT_EQ(call("fm_copy", {{"sources", {tree_ / "Photos"}}, {"dest", tree_ / "new/place"}}), json({{"done", 1}}))
      << "a missing destination is made for a folder";
  EXPECT_EQ(tree_.read("new/place/Photos/a.jpg"), "jpeg");
  // For a single file a missing destination is an error.
  EXPECT_EQ(call("fm_copy", {{"sources", {tree_ / "Photos/a.jpg"}}, {"dest", tree_ / "not/there"}}),
            os_failure(ENOENT));

  const std::string first = tree_.file("one.txt", "1"), third = tree_.file("three.txt", "3");
  tree_.folder("out");
  // The second source does not exist. The sources are taken in order, so one.txt is already copied
  // and stays, while three.txt is not reached.
  EXPECT_EQ(call("fm_copy", {{"sources", {first, tree_ / "two.txt", third}}, {"dest", tree_ / "out"}}),
            os_failure(ENOENT));
  EXPECT_EQ(listed(tree_ / "out"), std::vector<std::string>{"one.txt"});
  EXPECT_EQ(call("fm_copy", {{"sources", {std::string("/x\0y", 4)}}, {"dest", tree_ / "out"}}),
            failure("invalid path"));
}

TEST_F(FileManagerEditionTest, CopyEndsWithAnErrorBelowItsDepthBound) {
  // Made one level at a time: the library's create_directories gives up on a path this long.
  std::string deep = tree_.folder("deep");
  // Each level adds two characters, so after 1024 levels the path is a little over 2048 long and
  // still below Linux's limit of 4096 for a path.
  for (int level = 0; level < 1024; ++level) {
    deep += "/d";
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0) << level;
  }
  tree_.folder("copies");
  EXPECT_EQ(call("fm_copy", {{"sources", {tree_ / "deep"}}, {"dest", tree_ / "copies"}}),
            failure("the folder tree is too deep to copy"));
  // Nesting as such is no obstacle: a tree a few levels deep still goes through after the failure.
  tree_.folder("shallower/d/d");
  EXPECT_EQ(call("fm_copy", {{"sources", {tree_ / "shallower"}}, {"dest", tree_ / "copies"}}), json({{"done", 1}}));
}

// Writes beyond a size fail with EFBIG while one is alive: a disk that fills up mid-copy.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, so it also reaches the threads that carry out the
  // commands, and other writes to large files while it is in force.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default this signal ends the process. Ignored, it lets the write return EFBIG instead.
    saved_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    // Lowers the soft limit and keeps the hard one, because an ordinary process could not raise
    // the hard limit again.
    const rlimit limit{bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes back before the signal does, so there is no moment in which a long write could
  // end the process.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, saved_signal_);
  }

 private:
  rlimit saved_{};
  sighandler_t saved_signal_;
};

TEST_F(FileManagerEditionTest, AFailedCopyLeavesNoFileAndAMoveKeepsItsSource) {
  const FixtureTree elsewhere("/dev/shm");
  // One MiB against a limit of 64 KiB: the copy starts well and fails partway, when part of the
  // file is already written.
  const std::string big = tree_.file("big.bin", repeated(1 << 20, 'b'));
  tree_.folder("out");
  {
    const FileSizeLimit limit(64 * 1024);
    EXPECT_EQ(call("fm_copy", {{"sources", {big}}, {"dest", tree_ / "out"}}), os_failure(EFBIG));
    EXPECT_EQ(call("fm_move", {{"sources", {big}}, {"dest", elsewhere.root().string()}}), os_failure(EFBIG));
  }
  EXPECT_EQ(listed(tree_ / "out"), std::vector<std::string>{});
  EXPECT_EQ(listed(elsewhere.root().string()), std::vector<std::string>{});
  EXPECT_EQ(tree_.read("big.bin").size(), 1u << 20) << "the source stays where it was, whole";
  EXPECT_FALSE(fs::exists(trashed("big.bin")));

  // /proc/self/status reports a size of 0, so a copy that asked the size for how much to read
  // would be empty.
  EXPECT_EQ(call("fm_copy", {{"sources", {"/proc/self/status"}}, {"dest", tree_ / "out"}}), json({{"done", 1}}));
  EXPECT_TRUE(tree_.read("out/status").starts_with("Name:")) << "a file that claims no size is copied all the same";

  // A folder that fails midway: a copy leaves what it made, a move nothing.
  tree_.file("album/a.txt", "a");
  // a.txt fits under the limit and big.bin does not, so the failure can come with part of the
  // folder already made.
  tree_.file("album/big.bin", repeated(1 << 20, 'b'));
  const std::string parts = tree_.folder("parts");
  {
    const FileSizeLimit limit(64 * 1024);
    EXPECT_EQ(call("fm_copy", {{"sources", {tree_ / "album"}}, {"dest", parts}}), os_failure(EFBIG));
    // For the user a failed move must look as if nothing happened, so it removes its partial copy.
    // The failed copy above leaves the folder album behind.
    EXPECT_EQ(call("fm_move", {{"sources", {tree_ / "album"}}, {"dest", elsewhere.root().string()}}),
              os_failure(EFBIG));
  }
  EXPECT_EQ(listed(parts), std::vector<std::string>{"album"});
  EXPECT_EQ(listed(elsewhere.root().string()), std::vector<std::string>{}) << "the move took its copy back";
  EXPECT_EQ(tree_.read("album/big.bin").size(), 1u << 20);
  EXPECT_FALSE(fs::exists(trashed("album")));
}

// What a copy must keep of one entry of the fixture below.
struct Kept {
  // Relative to the top of the fixture; empty for the top folder itself.
  std::string path;
  mode_t mode;
  // Both times are in whole seconds since the epoch.
  long accessed;
  long modified;
  bool owned;  // given another owner and group, when the test may
};

// Without AT_SYMLINK_NOFOLLOW a link's times would be set on its target and overwrite those given
// to the target before.
void set_times(const std::string& path, long accessed, long modified) {
  const timespec times[2] = {{accessed, 0}, {modified, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(FileManagerEditionTest, CopyAndMoveKeepPermissionsTimesOwnersAttributesAndHoles) {
  const FixtureTree elsewhere("/dev/shm");
  // Giving a file to another owner takes privilege. Without it the owned entries keep the caller's
  // ids, and those are expected below.
  const bool root = ::geteuid() == 0;
  const uid_t other_owner = 4321;
  const gid_t other_group = 8765;
  // A file of 1 GiB with four bytes of data at 512 MiB and holes around them.
  const off_t sparse_size = off_t{1} << 30, data_at = sparse_size / 2;
  // The order matters, because a folder stands after what it contains. The seconds differ from
  // entry to entry, so a time copied from the wrong one would be noticed. A link has mode 0777 on
  // Linux and is not given one.
  const Kept kept[] = {
      {"sub/photo.jpg", 0640, 1'000'000'000, 1'100'000'000, true},
      {"sub/run.sh", 0755, 1'000'000'001, 1'100'000'001, false},
      {"sub/pipe", 0620, 1'000'000'002, 1'100'000'002, false},
      {"sub/link", 0777, 1'000'000'003, 1'100'000'003, true},
      {"sparse.img", 0600, 1'000'000'004, 1'100'000'004, false},
      {"sub", 0750, 1'000'000'005, 1'100'000'005, true},
      {"", 0700, 1'000'000'006, 1'100'000'006, false},
  };
  // Made anew for each command: the files, then their owners, permissions
  // and times, the folders' times last (made after their contents).
  const auto make = [&](const std::string& name) {
    tree_.file(name + "/sub/photo.jpg", "jpeg");
    tree_.file(name + "/sub/run.sh", "#!/bin/sh\n");
    tree_.fifo(name + "/sub/pipe");
    tree_.link(name + "/sub/link", "photo.jpg");
    const std::string sparse = tree_.file(name + "/sparse.img");
    fs::resize_file(sparse, sparse_size);
    // Opened for reading and writing, which does not truncate, so the size set before is kept and
    // only the blocks around the four bytes are allocated.
    std::fstream(sparse, std::ios::in | std::ios::out | std::ios::binary).seekp(data_at) << "data";
    const std::string photo = tree_ / (name + "/sub/photo.jpg");
    // Not each file system takes user attributes. Where this one does not, the check on the copy
    // is skipped.
    const bool attributed = ::setxattr(photo.c_str(), "user.origin", "camera", 6, 0) == 0;
    for (const Kept& entry : kept) {
      const std::string path = tree_ / (name + "/" + entry.path);
      if (root && entry.owned) {
        EXPECT_EQ(::lchown(path.c_str(), other_owner, other_group), 0) << path;
      }
      // fs::permissions follows links and would change photo.jpg, which already has its own mode.
      if (!fs::is_symlink(path)) fs::permissions(path, static_cast<fs::perms>(entry.mode));
      set_times(path, entry.accessed, entry.modified);
    }
    return attributed;
  };
  const std::pair<std::string, std::string> commands[] = {
      {"fm_copy", tree_ / "copies"},
      {"fm_move", elsewhere.root().string()},  // another file system: a copy, then the trash
  };
  for (const auto& [command, dest] : commands) {
    // Each command gets a tree of its own, and the root's name in it keeps it unique in the shared
    // trash.
    const std::string name = tree_.root().filename().string() + "-kept-" + command;
    const bool attributed = make(name);
    ASSERT_EQ(call(command, {{"sources", {tree_ / name}}, {"dest", dest}}), json({{"done", 1}})) << command;
    const std::string copy = dest + "/" + name;
    for (const Kept& entry : kept) {
      const std::string path = copy + "/" + entry.path;
      struct stat made {};
      // lstat looks at the link itself and leaves access times as they are. The contents are read
      // after this loop, because reading could change the times being checked.
      ASSERT_EQ(::lstat(path.c_str(), &made), 0) << path;
      EXPECT_EQ(made.st_mode & 07777, entry.mode) << command << " " << path;
      EXPECT_EQ(made.st_atim.tv_sec, entry.accessed) << command << " " << path;
      EXPECT_EQ(made.st_mtim.tv_sec, entry.modified) << command << " " << path;
      const auto owner = root && entry.owned ? std::pair(other_owner, other_group) : std::pair(::getuid(), ::getgid());
      EXPECT_EQ(std::pair(made.st_uid, made.st_gid), owner) << command << " " << path;
    }
    struct stat sparse {};
    ASSERT_EQ(::stat((copy + "/sparse.img").c_str(), &sparse), 0);
    EXPECT_EQ(sparse.st_size, sparse_size);
    // st_blocks counts units of 512 bytes. At most 1 MiB may be allocated for a file of 1 GiB,
    // which a copy that wrote out the zeros would exceed by far.
    EXPECT_LE(sparse.st_blocks * 512, 1 << 20) << command << ": the holes stay holes";
    std::ifstream data(copy + "/sparse.img", std::ios::binary);
    std::string read(4, '\0');
    data.seekg(data_at).read(read.data(), 4);
    EXPECT_EQ(read, "data");
    if (attributed) {
      char origin[16] = {};
      const ssize_t size = ::getxattr((copy + "/sub/photo.jpg").c_str(), "user.origin", origin, sizeof origin);
      // getxattr returns -1 on failure; raised to 0 it gives an empty string and a readable
      // mismatch instead of a huge length.
      EXPECT_EQ(std::string(origin, static_cast<std::size_t>(std::max<ssize_t>(size, 0))), "camera") << command;
    }
  }
}

// Takes a full path, for files outside tree_. A file that cannot be opened gives an empty text,
// like an empty one.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(FileManagerEditionTest, CopyAndMoveKeepHardLinksWithinTheTreeAndMakeSocketsAndDevicesAgain) {
  const FixtureTree elsewhere("/dev/shm");
  // Major 1, minor 3 is the null device on Linux.
  const dev_t null_device = makedev(1, 3);
  const std::pair<std::string, std::string> commands[] = {
      {"fm_copy", tree_ / "copies"},
      {"fm_move", elsewhere.root().string()},  // another file system: a copy, then the trash
  };
  for (const auto& [command, dest] : commands) {
    const std::string name = tree_.root().filename().string() + "-nodes-" + command;
    // One file under three names, one of them in a different branch. The copy has to remember
    // files across folders to link them again.
    const std::string first = tree_.file(name + "/twins/first.txt", "shared");
    tree_.hard_link(name + "/twins/second.txt", first);
    tree_.hard_link(name + "/deeper/down/third.txt", first);
    // The second name lies beside the folder being copied, so the source has two links and its
    // copy must have one.
    tree_.hard_link(name + "-outside.txt", tree_.file(name + "/alone.txt", "alone"));
    ASSERT_TRUE(tree_.node(name + "/socket", S_IFSOCK));
    // Only where this user may make one; the next test has the copy refuse it.
    const bool device = tree_.node(name + "/null", S_IFCHR, null_device);
    // Set explicitly, since the mode given when a node is made is narrowed by the process's umask.
    for (const char* node : {"/socket", "/null"})
      if (tree_.exists(name + node)) fs::permissions(tree_ / (name + node), static_cast<fs::perms>(0640));

    ASSERT_EQ(call(command, {{"sources", {tree_ / name}}, {"dest", dest}}), json({{"done", 1}})) << command;
    const std::string copy = dest + "/" + name;
    struct stat twins[3]{};
    for (int i = 0; const char* twin : {"/twins/first.txt", "/twins/second.txt", "/deeper/down/third.txt"})
      ASSERT_EQ(::lstat((copy + twin).c_str(), &twins[i++]), 0) << command << " " << twin;
    for (const struct stat& twin : twins) {
      // The same inode number is what makes them one file. Three separate copies would have equal
      // contents too, but a link count of 1 each.
      EXPECT_EQ(twin.st_ino, twins[0].st_ino) << command << ": one file under three names";
      EXPECT_EQ(twin.st_nlink, 3u) << command;
    }
    EXPECT_EQ(contents(copy + "/deeper/down/third.txt"), "shared");
    struct stat alone {};
    ASSERT_EQ(::lstat((copy + "/alone.txt").c_str(), &alone), 0);
    EXPECT_EQ(alone.st_nlink, 1u) << command << ": its other link lies outside the tree";
    EXPECT_EQ(contents(copy + "/alone.txt"), "alone");
    struct stat socket {};
    ASSERT_EQ(::lstat((copy + "/socket").c_str(), &socket), 0) << command;
    EXPECT_TRUE(S_ISSOCK(socket.st_mode));
    EXPECT_EQ(socket.st_mode & 07777, 0640u);
    if (device) {
      struct stat null {};
      ASSERT_EQ(::lstat((copy + "/null").c_str(), &null), 0) << command;
      EXPECT_TRUE(S_ISCHR(null.st_mode));
      // The device number has to survive as well; a character device with another number would be
      // a different device.
      EXPECT_EQ(null.st_rdev, null_device);
      EXPECT_EQ(null.st_mode & 07777, 0640u);
    }
  }
  const std::string moved = tree_.root().filename().string() + "-nodes-fm_move";
  EXPECT_FALSE(tree_.exists(moved));
  // The source went to the trash as a whole, its links included.
  EXPECT_TRUE(fs::exists(trashed(moved) + "/twins/second.txt"));
}

// The right to make device nodes taken from the calling thread alone while
// it lives, as a user without it lacks it; the other threads keep theirs.
class WithoutTheRightToMakeDevices {
 public:
  WithoutTheRightToMakeDevices() {
    ::syscall(SYS_capget, &header_, saved_);
    // This version of the interface spreads 64 capability bits over two structures, hence the
    // arrays of two.
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    // Cleared in the effective set alone. The right stays in the permitted set, which is what
    // allows the destructor to take it back.
    lowered[0].effective &= ~(1u << CAP_MKNOD);
    ::syscall(SYS_capset, &header_, lowered);
  }
  // Acts on the thread it runs in, so the object has to end on the thread that made it.
  ~WithoutTheRightToMakeDevices() { ::syscall(SYS_capset, &header_, saved_); }
  WithoutTheRightToMakeDevices(const WithoutTheRightToMakeDevices&) = delete;
  WithoutTheRightToMakeDevices& operator=(const WithoutTheRightToMakeDevices&) = delete;

 private:
  // The 0 stands for the calling thread.
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

// Turns either outcome into a text, so that an unexpected success shows up as "done" in the
// message of a failed comparison.
std::string failure_of(const Result<std::size_t>& done) { return done ? "done" : done.error(); }

TEST_F(FileManagerEditionTest, AnEntryThatCannotBeMadeAgainFailsTheCopyAndTheMoveLeavesItsSource) {
  const FixtureTree elsewhere("/dev/shm");
  const std::string copies = tree_.folder("copies");
  const std::string name = tree_.root().filename().string() + "-devices";
  tree_.file(name + "/a.txt", "a");
  tree_.file(name + "/z.txt", "z");
  // Made while the thread still has the right. It is false for a user who lacks it, and the second
  // half is then skipped.
  const bool made = tree_.node(name + "/null", S_IFCHR, makedev(1, 3));
  // The commands' own threads keep the right: these calls run here.
  const WithoutTheRightToMakeDevices ordinary_user;
  // /dev/null exists on the system already, so this part runs without the fixture's node and for
  // an ordinary user too.
  EXPECT_EQ(failure_of(copy_entries({"/dev/null"}, copies)), os_error_text(EPERM));
  EXPECT_EQ(listed(copies), std::vector<std::string>{});
  if (!made) GTEST_SKIP() << "making the fixture's device node needs CAP_MKNOD";

  EXPECT_EQ(failure_of(copy_entries({tree_ / name}, copies)), os_error_text(EPERM));
  // Once as a folder with the node in it, where a.txt or z.txt may be copied before the failure,
  // and once as the node alone.
  for (const std::string& source : {tree_ / name, tree_ / (name + "/null")})
    EXPECT_EQ(failure_of(move_entries({source}, elsewhere.root().string())), os_error_text(EPERM)) << source;
  EXPECT_EQ(listed(elsewhere.root().string()), std::vector<std::string>{}) << "the copy was taken back";
  // The trash comes after a complete copy, so a copy that failed must leave the source untouched.
  EXPECT_EQ(listed(tree_ / name), (std::vector<std::string>{"a.txt", "null", "z.txt"})) << "the source stays";
  EXPECT_TRUE(fs::is_character_file(tree_ / (name + "/null")));
  EXPECT_FALSE(fs::exists(trashed(name)));
}

// The user's trash folder replaced by a file while it lives: GIO still
// says an entry on the home's file system can go to the trash, and then
// fails to make the trash.
class BrokenTrash {
 public:
  explicit BrokenTrash(std::string trash) : trash_(std::move(trash)) {
    std::error_code absent;
    // The error code keeps a missing trash from throwing; a test may run before anything was
    // trashed. had_one_ remembers which case it was.
    fs::rename(trash_, trash_ + ".aside", absent);
    had_one_ = !absent;
    // Without a trash so far, the folder above it may be missing too, and the stream below would
    // then create nothing.
    fs::create_directories(fs::path(trash_).parent_path());
    std::ofstream(trash_) << "not a folder";
  }
  ~BrokenTrash() {
    // The file has to go first, because a folder cannot be renamed onto a file.
    fs::remove(trash_);
    if (had_one_) fs::rename(trash_ + ".aside", trash_);
  }

 private:
  std::string trash_;
  bool had_one_ = false;
};

TEST_F(FileManagerEditionTest, AMoveWhoseSourceTheTrashRefusesLeavesItInOnePlace) {
  const FixtureTree no_trash("/dev/shm");
  no_trash.file("note.txt", "n");
  no_trash.file("album/song.ogg", "s");
  const std::string into = tree_.folder("into");
  // Three attempts each, because a copy left behind by one would get a numbered neighbour from the
  // next. The refusal comes before the copying, so the folder stays empty.
  for (const char* name : {"note.txt", "album"})
    for (int attempt = 0; attempt < 3; ++attempt)
      EXPECT_EQ(call("fm_move", {{"sources", {no_trash / name}}, {"dest", into}}),
                failure("this entry cannot be moved to the trash"))
          << name << ": nothing is copied from a file system without a trash";
  EXPECT_EQ(listed(into), std::vector<std::string>{});
  EXPECT_EQ(no_trash.read("album/song.ogg"), "s");

  // In this second half the check made in advance passes and the trash fails only at the end. The
  // copy is complete by then and has to be removed again, or the entry would be in two places.
  const FixtureTree elsewhere("/dev/shm");
  const std::string file = tree_.file("doomed.txt", "d");
  tree_.file("doomed/inner/deep.txt", "deep");
  tree_.link("doomed/up", "..");
  {
    const BrokenTrash broken(home() / ".local/share/Trash");
    // A single file, and a folder with nested content and a link to its parent: taking back the
    // copy must remove the link and not what it leads to.
    for (const std::string& source : {file, tree_ / "doomed"}) {
      const json answer = call("fm_move", {{"sources", {source}}, {"dest", elsewhere.root().string()}});
      // The wording is not the command's own, so the check looks for the word trash and no more.
      EXPECT_NE(answer.value("error", "").find("trash"), std::string::npos) << answer;
    }
  }
  EXPECT_EQ(listed(elsewhere.root().string()), std::vector<std::string>{}) << "the copies were taken back";
  EXPECT_EQ(tree_.read("doomed.txt"), "d");
  EXPECT_EQ(tree_.read("doomed/inner/deep.txt"), "deep");
}

TEST_F(FileManagerEditionTest, AFolderHoldingAMountIsNeitherCopiedNorMovedNorTrashed) {
  tree_.file("photos/a.jpg", "jpeg");
  const testing::TmpfsMount usb(tree_ / "photos/usb");
  if (!usb.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  // Written after the mount, so it lies on the mounted file system and not in the folder beneath
  // it.
  tree_.file("photos/usb/b.jpg", "on the stick");
  const FixtureTree elsewhere("/dev/shm");
  const std::string copies = tree_.folder("copies");
  EXPECT_EQ(call("fm_copy", {{"sources", {tree_ / "photos"}}, {"dest", copies}}),
            failure("cannot copy a folder that holds a mounted file system"));
  EXPECT_EQ(call("fm_move", {{"sources", {tree_ / "photos"}}, {"dest", elsewhere.root().string()}}),
            failure("cannot move a folder that holds a mounted file system"));
  const std::string note = tree_.file("note.txt", "n");
  // The note comes first and could be trashed on its own. That it is still there shows the whole
  // list is checked beforehand.
  EXPECT_EQ(call("fm_trash", {{"paths", {note, tree_ / "photos"}}}),
            failure("cannot trash a folder that holds a mounted file system"));
  EXPECT_EQ(tree_.read("note.txt"), "n") << "refused before anything is trashed";
  EXPECT_EQ(listed(copies), std::vector<std::string>{}) << "refused before anything is copied";
  EXPECT_EQ(listed(elsewhere.root().string()), std::vector<std::string>{});
  EXPECT_EQ(tree_.read("photos/usb/b.jpg"), "on the stick") << "the source stays, its mount live";
  // The mount is refused inside a folder, but not when it is itself the source.
  EXPECT_EQ(call("fm_copy", {{"sources", {tree_ / "photos/usb"}}, {"dest", copies}}), json({{"done", 1}}))
      << "a mounted file system asked for by itself";
  EXPECT_EQ(tree_.read("copies/usb/b.jpg"), "on the stick");
}

TEST_F(FileManagerEditionTest, TrashTakesAbsolutePathsAndTheLinkItself) {
  const std::string one = tree_.file("trash-one.txt", "1"), target = tree_.file("target.txt", "t");
  const std::string link = tree_.link("trash-link", target);
  // The link counts as an entry of its own: it goes to the trash as a link, and the file it points
  // to is left alone.
  EXPECT_EQ(call("fm_trash", {{"paths", {one, link}}}), json({{"done", 2}}));
  EXPECT_FALSE(tree_.exists("trash-one.txt"));
  EXPECT_EQ(tree_.read("target.txt"), "t") << "the target stays";
  EXPECT_TRUE(fs::is_symlink(trashed("trash-link")));
  EXPECT_TRUE(fs::exists(trash_info("trash-one.txt")));
  // None of these is an absolute path that ends in a name. A relative one would depend on the
  // process's working folder.
  for (const std::string& bad : std::vector<std::string>{"", ".", "relative.txt", "/", tree_ / "x/.."})
    EXPECT_EQ(call("fm_trash", {{"paths", {bad}}}), failure("bad path")) << bad;
  const json missing = call("fm_trash", {{"paths", {tree_ / "missing.txt"}}});
  ASSERT_TRUE(missing.contains("error"));
  // The rest of the message comes from the system, so only the name of the file is looked for.
  EXPECT_NE(missing.at("error").get<std::string>().find("missing.txt"), std::string::npos) << missing;
}

TEST_F(FileManagerEditionTest, TrashJudgesTheWholeListFirstAndCountsWhatWentBeforeAFailure) {
  const FixtureTree no_trash("/dev/shm");
  const std::string kept = tree_.file("judged-kept.txt", "k");
  const std::string missing = tree_ / "judged-missing.txt";
  // Three reasons for refusal: an entry that is missing, one on a file system without a trash, and
  // a path that is not absolute. The good entry stands first in each call, so it would be gone if
  // entries were judged one at a time.
  const std::pair<std::string, std::string> refused[] = {
      {missing, "Error trashing file " + missing + ": " + std::strerror(ENOENT)},
      {no_trash.file("internal.txt"), "this entry cannot be moved to the trash"},
      {"relative.txt", "bad path"},
  };
  for (const auto& [bad, answer] : refused)
    EXPECT_EQ(call("fm_trash", {{"paths", {kept, bad}}}), failure(answer)) << bad;
  EXPECT_EQ(tree_.read("judged-kept.txt"), "k") << "nothing went to the trash";
  EXPECT_FALSE(fs::exists(trash_info("judged-kept.txt")));

  // Each entry passes the judging, and still fails when its turn comes.
  const std::string first = tree_.file("judged-first.txt"), second = tree_.file("judged-second.txt");
  const std::string folder = tree_.folder("judged-folder"), inside = tree_.file("judged-folder/inside.txt");
  // In the first list the same file appears twice: at its second turn it is already in the trash,
  // after 2 entries. In the second list inside.txt went along with its folder, so its own turn
  // fails after 1, which also covers the singular.
  const std::pair<std::vector<std::string>, std::string> midway[] = {
      {{first, second, first},
       "Error trashing file " + first + ": " + std::strerror(ENOENT) + ", after 2 entries went to the trash"},
      {{folder, inside},
       "Error trashing file " + inside + ": " + std::strerror(ENOENT) + ", after 1 entry went to the trash"},
  };
  for (const auto& [paths, answer] : midway)
    EXPECT_EQ(call("fm_trash", {{"paths", paths}}), failure(answer)) << paths.size();
  // What was trashed before the failure is not brought back, which is why the message gives the
  // count.
  for (const char* gone : {"judged-first.txt", "judged-second.txt", "judged-folder"})
    EXPECT_TRUE(fs::exists(trash_info(gone))) << gone << " stays in the trash";
}

TEST_F(FileManagerEditionTest, PropertiesCountTheTreeWithoutEnteringLinks) {
  const std::string file = tree_.file("p/file.txt", "12345");
  json expected = call("fm_list", {{"path", tree_ / "p"}}).at("entries")[0];
  // For a file the properties are exactly the entry a listing gives, with no contains.
  EXPECT_EQ(call("fm_props", {{"path", file}}), expected);
  tree_.folder("empty");
  EXPECT_EQ(call("fm_props", {{"path", tree_ / "empty"}}).at("contains"),
            json({{"bytes", 0}, {"dirs", 0}, {"files", 0}}));
  tree_.file("full/sub/ten", repeated(10));
  tree_.file("full/sub/twenty", repeated(20));
  // 10 and 20 bytes make 30. The one folder counted is sub; full itself is not included.
  EXPECT_EQ(call("fm_props", {{"path", tree_ / "full"}}).at("contains"),
            json({{"bytes", 30}, {"dirs", 1}, {"files", 2}}));
  const std::string to_full = tree_.link("p/to-full", tree_ / "full");
  const json with_link = call("fm_props", {{"path", tree_ / "p"}}).at("contains");
  // The 5 bytes of file.txt and the length of the path in the link. Had the link been followed,
  // the 30 bytes and the folder behind it would be in the sum.
  EXPECT_EQ(with_link, json({{"bytes", 5 + (tree_ / "full").size()}, {"dirs", 0}, {"files", 2}}))
      << "the link counts as one file of its own size";
  EXPECT_EQ(call("fm_props", {{"path", to_full}}).at("contains"), json({{"bytes", 30}, {"dirs", 1}, {"files", 2}}))
      << "the path itself is walked when it is a link to a folder";
  const std::string dangling = tree_.link("dangling", tree_ / "gone");
  // A link to nowhere has no folder to walk. It still has properties, unlike the missing path
  // below.
  EXPECT_FALSE(call("fm_props", {{"path", dangling}}).contains("contains"));
  EXPECT_EQ(call("fm_props", {{"path", tree_ / "missing"}}), failure("not found"));
}

}  // namespace
}  // namespace kovel::file_manager
