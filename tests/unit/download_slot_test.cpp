// The download slots through their commands: begin, chunk and cancel on
// real files in a scratch temporary directory, the progress events, the
// refusals, and the folder and file safety.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "support/download_shell.h"
#include "util/base64.h"

namespace kovel::downloads {
namespace {

using nlohmann::json;
using testing::DownloadShell;

// A file that cannot be opened also gives an empty string, so an empty result alone does not prove
// that the file exists.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Uses lstat, so a symbolic link is reported as itself and not as its target. A missing path gives
// 0, and the mask drops the file type but keeps the permission, setuid, setgid and sticky bits.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

json progress(std::uint64_t received, std::uint64_t total, int percent) {
  return {{"received", received}, {"total", total}, {"percent", percent}};
}

// The commands and folder of one download slot, so that the same checks can run against both.
struct Family {
  const char* begin;
  const char* chunk;
  const char* folder;
};
const Family families[] = {{"kovel_update_begin", "kovel_update_chunk", "kovel-update"},
                           {"kovel_bodrin_begin", "kovel_bodrin_chunk", "kovel-bodrin"}};

TEST(DownloadSlot, BeginMakesAPrivateEmptyFileForTheCleanedName) {
  for (const Family& family : families) {
    DownloadShell shell;
    // Cleaning drops the spaces, the two-byte character and the parentheses, and keeps the case of
    // the ending: the name becomes Setupx64.EXE.
    const json path = shell.call(family.begin, {{"filename", "Setup \xDB\xB1 (x64).EXE"}, {"total", 10}});
    const auto file = shell.folder(family.folder) / "Setupx64.EXE";
    EXPECT_EQ(path, file.string()) << family.begin;
    EXPECT_EQ(read_file(file), "");
    // This also proves that the file exists, since a missing one would give mode 0.
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(file.parent_path()), 0700u);
    EXPECT_EQ(mode_of(file.parent_path().parent_path()), 0700u);
    // The outer folder carries the effective user id, so user 1000 gets kovel-1000.
    EXPECT_EQ(file.parent_path().parent_path(), shell.temporary() / fmt::format("kovel-{}", ::geteuid()));
  }
}

TEST(DownloadSlot, ChunksAppendTheirDecodedBytesInOrder) {
  struct Case {
    std::string data;
    std::string appended;
  };
  // Spaces and line breaks are skipped, and decoding stops at the first "=", whatever follows. An
  // unpadded "QUI" still gives two bytes, while a lone "Q" holds only 6 bits and gives none.
  const Case cases[] = {
      {"QUJD", "ABC"}, {"QU JD\n", "ABC"}, {"QUI=", "AB"}, {"QUI=@@ anything", "AB"},
      {"QUI", "AB"},   {"Q", ""},          {"", ""},
  };
  for (const Family& family : families) {
    DownloadShell shell;
    const std::string path = shell.call(family.begin, {{"filename", "a.exe"}});
    std::string expected;
    for (const Case& c : cases) {
      expected += c.appended;
      // The answer is the running total, not the size of the chunk. Over these cases it reads 3,
      // 6, 8, 10, 12, 12 and 12.
      EXPECT_EQ(shell.call(family.chunk, {{"data", c.data}}), expected.size()) << family.chunk << " " << c.data;
    }
    EXPECT_EQ(read_file(path), expected);
  }
}

TEST(DownloadSlot, RefusesBadChunksAndChunksWithoutADownload) {
  for (const Family& family : families) {
    DownloadShell shell;
    EXPECT_EQ(shell.call(family.chunk, {{"data", "QUJD"}}), json({{"error", "no download in progress"}}));
    // No download is open here either, yet the answer is about the data: a chunk is decoded before
    // the slot is looked at.
    EXPECT_EQ(shell.call(family.chunk, {{"data", "QUJD-"}}), json({{"error", "bad base64"}}));
    const std::string path = shell.call(family.begin, {{"filename", "a.msi"}});
    EXPECT_EQ(shell.call(family.chunk, {{"data", "QUJD"}}), 3);
    // The URL-safe signs "-" and "_" are not accepted, a form feed is not among the skipped
    // blanks, and bytes outside ASCII are refused.
    for (const char* bad : {"QUJD-", "QUJD_", "QU\fJD", "QUJD\xC3\xA9"})
      EXPECT_EQ(shell.call(family.chunk, {{"data", bad}}), json({{"error", "bad base64"}})) << bad;
    EXPECT_EQ(shell.call(family.chunk, {{"data", 5}}),
              json({{"error", fmt::format("invalid args `data` for command `{}`: expected a string, found a number",
                                          family.chunk)}}));
    EXPECT_EQ(read_file(path), "ABC");
    // "RA" decodes to one byte. The answer 4 follows directly on the 3 above, so none of the
    // refused chunks was counted.
    EXPECT_EQ(shell.call(family.chunk, {{"data", "RA"}}), 4);
  }
}

TEST(DownloadSlot, BeginRefusesNamesAndTotalsBeforeAnythingIsMade) {
  DownloadShell shell;
  EXPECT_EQ(shell.call("kovel_update_begin", {{"filename", "..."}}), json({{"error", "bad installer name"}}));
  EXPECT_EQ(shell.call("kovel_bodrin_begin", {{"filename", "setup.zip"}}),
            json({{"error", "unsupported installer kind"}}));
  // The file name is valid in these calls, so the total alone causes the refusal: negative,
  // fractional, or a number given as text.
  for (const json& total : {json(-1), json(1.5), json("10")}) {
    const json refused = shell.call("kovel_update_begin", {{"filename", "a.exe"}, {"total", total}});
    EXPECT_TRUE(refused.contains("error")) << total;
    EXPECT_TRUE(refused.value("error", "").starts_with("invalid args `total` for command `kovel_update_begin`"))
        << refused;
  }
  // The refusals must come before any folder is created, not just before the file is.
  EXPECT_FALSE(std::filesystem::exists(shell.folder("kovel-update")));
  EXPECT_FALSE(std::filesystem::exists(shell.folder("kovel-bodrin")));
}

TEST(DownloadSlot, AnotherBeginMovesTheSlotAndLeavesTheEarlierFile) {
  DownloadShell shell;
  const std::string first = shell.call("kovel_bodrin_begin", {{"filename", "one.exe"}});
  EXPECT_EQ(shell.call("kovel_bodrin_chunk", {{"data", "QUJD"}}), 3);
  const std::string second = shell.call("kovel_bodrin_begin", {{"filename", "two.exe"}});
  // The count restarts with the new file, so one byte gives 1 and not 4.
  EXPECT_EQ(shell.call("kovel_bodrin_chunk", {{"data", "QQ"}}), 1);
  EXPECT_EQ(read_file(first), "ABC");
  EXPECT_EQ(read_file(second), "A");
  // The same name again empties that file.
  EXPECT_EQ(shell.call("kovel_bodrin_begin", {{"filename", "dir/two.exe"}}), second);
  EXPECT_EQ(read_file(second), "");
  EXPECT_EQ(shell.call("kovel_bodrin_chunk", {{"data", "QUI"}}), 2);
}

TEST(DownloadSlot, AChunkIntoAVanishedFileFailsAndCountsNothing) {
  DownloadShell shell;
  const std::string path = shell.call("kovel_update_begin", {{"filename", "a.exe"}});
  EXPECT_EQ(shell.call("kovel_update_chunk", {{"data", "QUJD"}}), 3);
  std::filesystem::remove(path);
  EXPECT_EQ(shell.call("kovel_update_chunk", {{"data", "QUJD"}}),
            json({{"error", "No such file or directory (os error 2)"}}));
  EXPECT_FALSE(std::filesystem::exists(path)) << "a chunk never makes the file again";
  // The temporary stream closes at the end of this statement, so the three bytes are in the file
  // before the next chunk arrives.
  std::ofstream(path, std::ios::binary) << "ABC";
  // 3 + 1 gives 4. The failed chunk was not added, and the slot stayed open for more data.
  EXPECT_EQ(shell.call("kovel_update_chunk", {{"data", "RA"}}), 4);
}

TEST(DownloadSlot, UpdateChunksTellEveryPageTheProgressAndStoreChunksDoNot) {
  DownloadShell shell;
  (void)shell.call("kovel_update_begin", {{"filename", "a.exe"}, {"total", 4}});
  (void)shell.call("kovel_update_chunk", {{"data", "QUJD"}});
  (void)shell.call("kovel_update_chunk", {{"data", ""}});
  (void)shell.call("kovel_update_chunk", {{"data", "-"}});
  (void)shell.call("kovel_update_chunk", {{"data", "RA"}});
  (void)shell.call("kovel_update_begin", {{"filename", "b.exe"}, {"total", nullptr}});
  (void)shell.call("kovel_update_chunk", {{"data", "QQ"}});
  (void)shell.call("kovel_bodrin_begin", {{"filename", "c.exe"}, {"total", 4}});
  (void)shell.call("kovel_bodrin_chunk", {{"data", "QUJD"}});

  std::vector<json> payloads;
  for (const auto& event : shell.backend().events()) {
    EXPECT_EQ(event.name, "kovel://update-progress");
    EXPECT_FALSE(event.window) << "to every page";
    payloads.push_back(event.payload);
  }
  // Four events come from five update chunks. The empty chunk reports 3 of 4 again, and the
  // undecodable "-" reports nothing. 3 of 4 bytes is 75 percent. Without a total, the event
  // carries 0 and a percentage of -1.
  EXPECT_EQ(payloads,
            (std::vector<json>{progress(3, 4, 75), progress(3, 4, 75), progress(4, 4, 100), progress(1, 0, -1)}));
}

TEST(DownloadSlot, CancelEmptiesTheStoreSlotAndDeletesItsFile) {
  DownloadShell shell;
  // Cancelling with no download open succeeds and answers null.
  EXPECT_EQ(shell.call("kovel_bodrin_cancel"), nullptr);
  const std::string path = shell.call("kovel_bodrin_begin", {{"filename", "a.exe"}, {"total", 9}});
  EXPECT_EQ(shell.call("kovel_bodrin_chunk", {{"data", "QUJD"}}), 3);
  EXPECT_EQ(shell.call("kovel_bodrin_cancel"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(shell.call("kovel_bodrin_chunk", {{"data", "QUJD"}}), json({{"error", "no download in progress"}}));
  // Looks into the slot itself, because the refusal above would not show a total or a count left
  // over from the cancelled download.
  auto held = shell.store_slot().lock("poisoned");
  ASSERT_TRUE(held);
  EXPECT_EQ((*held)->total, 0u);
  EXPECT_EQ((*held)->received, 0u);
  EXPECT_FALSE((*held)->path);
}

// The guard is declared inside the try block, so the exception destroys it while unwinding. That
// marks the slot as poisoned; throwing after the guard was gone would not.
template <class Slot>
void poison(shell::Guarded<Slot>& slot) {
  try {
    auto held = slot.lock("poisoned");
    throw std::runtime_error("a body failed while holding the slot");
  } catch (const std::runtime_error&) {
  }
}

TEST(DownloadSlot, APoisonedSlotAnswersStatePoisonedAndTheOtherSlotWorksOn) {
  DownloadShell shell;
  poison(shell.update_slot());
  const json poisoned = {{"error", "state poisoned"}};
  EXPECT_EQ(shell.call("kovel_update_begin", {{"filename", "a.exe"}}), poisoned);
  // The file is made before the slot is locked, so a begin that then fails still leaves an empty
  // file behind.
  EXPECT_TRUE(std::filesystem::exists(shell.folder("kovel-update") / "a.exe")) << "the new empty file stays";
  EXPECT_EQ(shell.call("kovel_update_chunk", {{"data", "QUJD"}}), poisoned);
  EXPECT_EQ(shell.call("kovel_update_chunk", {{"data", "-"}}), json({{"error", "bad base64"}})) << "decoded first";
  EXPECT_EQ(shell.call("kovel_update_install"), poisoned);
  // Each slot has its own lock, so a failure in one does not stop downloads in the other.
  EXPECT_TRUE(shell.call("kovel_bodrin_begin", {{"filename", "a.exe"}}).is_string());

  poison(shell.store_slot());
  EXPECT_EQ(shell.call("kovel_bodrin_chunk", {{"data", "QUJD"}}), poisoned);
  EXPECT_EQ(shell.call("kovel_bodrin_cancel"), poisoned);
  EXPECT_EQ(shell.call("kovel_bodrin_install", json::object(), "private-b"), poisoned);
}

TEST(DownloadSlot, WithoutItsSlotACommandIsRefusedBeforeItsArguments) {
  auto backend = std::make_shared<testing::TestBackend>();
  const auto access = std::move(config::build_access_table()).value();
  shell::Shell bare(backend, access);
  // Registers the update commands without giving the shell their slot. The empty argument object
  // would fail too, so the answer shows that the state is looked up first.
  bare.dispatcher().add(update::update_commands());
  testing::Answers answers;
  bare.dispatcher().dispatch(answers.call("1", "kovel_update_chunk", json::object()), bare.app());
  // The command may be answered after dispatch returns, so its answer must be awaited before it is
  // read.
  ASSERT_TRUE(answers.wait_for(1));
  EXPECT_EQ(answers.answer("1").value,
            "state `slot` is not managed for command `kovel_update_chunk`: this edition has no such state");
}

// Whoever else can write in the temporary folder must not be able to steer
// a download: a planted link or a folder open to others is refused.
TEST(DownloadFolders, RefuseLinksAndFoldersOthersCanWrite) {
  {
    DownloadShell shell;
    const auto elsewhere = shell.temporary() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    // The link stands where the user's own folder would be made. Its target is an ordinary folder,
    // so following it would work, and the check below that it stays empty shows that it was not
    // followed.
    std::filesystem::create_directory_symlink(elsewhere, downloads::user_temporary_directory());
    const json refused = shell.call("kovel_update_begin", {{"filename", "a.exe"}});
    EXPECT_EQ(refused, json({{"error", downloads::user_temporary_directory().string() + ": is a symbolic link"}}));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  }
  {
    DownloadShell shell;
    // The mode is set separately afterwards because the umask would take bits away from a folder
    // created with 0777.
    std::filesystem::create_directories(shell.folder("kovel-bodrin"));
    ::chmod(shell.folder("kovel-bodrin").c_str(), 0777);
    const json refused = shell.call("kovel_bodrin_begin", {{"filename", "a.exe"}});
    EXPECT_EQ(refused, json({{"error", shell.folder("kovel-bodrin").string() + ": is writable by other users"}}));
  }
  {
    // This first begin creates the folders with the modes the checks demand. Only the file name is
    // then taken by a link, so the folder checks do not interfere.
    DownloadShell shell;
    (void)shell.call("kovel_bodrin_begin", {{"filename", "first.exe"}});
    const auto target = shell.temporary() / "target";
    std::ofstream(target) << "keep";
    const auto link = shell.folder("kovel-bodrin") / "a.exe";
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(shell.call("kovel_bodrin_begin", {{"filename", "a.exe"}}), link.string());
    // symlink_status does not follow links, so this is true only if a real file now stands at that
    // path.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(link)))
        << "the link itself is replaced";
    EXPECT_EQ(shell.call("kovel_bodrin_chunk", {{"data", base64::encode(std::string_view("new"))}}), 3);
    // The chunk went into the new file. Had it been written through the link, the target would
    // have changed.
    EXPECT_EQ(read_file(target), "keep");
  }
}

TEST(DownloadFolders, ABeginTakesAwayTheExecutableBitOfAnOldFile) {
  DownloadShell shell;
  const std::string path = shell.call("kovel_update_begin", {{"filename", "a.AppImage"}});
  ::chmod(path.c_str(), 0755);
  // Starting the same download again reuses the path but not the mode, so a file made executable
  // earlier goes back to 0600.
  EXPECT_EQ(shell.call("kovel_update_begin", {{"filename", "a.AppImage"}}), path);
  EXPECT_EQ(mode_of(path), 0600u);
}

// A file-size limit makes the write fail part way, as a full disk would.
TEST(DownloadSlot, AFailedAppendLeavesNoUncountedBytes) {
  for (const Family& family : families) {
    DownloadShell shell;
    const std::string path = shell.call(family.begin, {{"filename", "a.exe"}});
    EXPECT_EQ(shell.call(family.chunk, {{"data", base64::encode(std::string(1000, 'x'))}}), 1000);

    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process. With the signal ignored, the write fails with an error
    // that the command can report.
    const auto saved_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // 1000 bytes are already in the file, so the next 1000 can be written only up to 1500 before
    // failing. Only the soft limit is lowered, which lets the saved value be restored afterwards.
    limited.rlim_cur = 1500;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    // The answer is kept and checked later. The limit applies to the whole process, so it is
    // lifted before any expectation can write output.
    const json failed = shell.call(family.chunk, {{"data", base64::encode(std::string(1000, 'y'))}});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, saved_handler);

    EXPECT_EQ(failed, json({{"error", "File too large (os error 27)"}})) << family.chunk;
    // The 500 bytes that did fit have been cut off again. Otherwise the file would be longer than
    // the count, and the next chunk would land after stray data.
    EXPECT_EQ(std::filesystem::file_size(path), 1000u);
    EXPECT_EQ(shell.call(family.chunk, {{"data", "QUJD"}}), 1003);
    EXPECT_EQ(read_file(path), std::string(1000, 'x') + "ABC");
  }
}

}  // namespace
}  // namespace kovel::downloads

namespace kovel::downloads {
namespace {

// A hostile page on a platform sub-site, in a window the manifest admits.
constexpr const char* panel = "kovel-battle-1";

TEST(DownloadSlotOwner, OnlyThePageThatBeganADownloadFeedsCancelsOrReplacesIt) {
  // Names one slot and a window that uses it as owner, so the same ownership rules are checked for
  // both slots.
  struct Case {
    const char* family;
    const char* owner;  // a page that may install from the slot
  };
  for (const Case& c : {Case{"update", "main"}, Case{"bodrin", "private-b"}}) {
    DownloadShell shell;
    ASSERT_TRUE(shell.backend().create_window({.label = panel, .address = "https://pemi.kovel.ir/battle"}));
    const std::string commands = std::string("kovel_") + c.family;
    const json refused = {{"error", "the download belongs to another page"}};

    const std::string path = shell.call(commands + "_begin", {{"filename", "a.exe"}, {"total", 6}}, c.owner);
    ASSERT_EQ(shell.call(commands + "_chunk", {{"data", "QUJD"}}, c.owner), 3) << c.family;
    EXPECT_EQ(shell.call(commands + "_chunk", {{"data", "QUJD"}}, panel), refused) << c.family;
    // Uses the owner's own file name on purpose: a begin that emptied the file before checking the
    // owner would fail the read below.
    EXPECT_EQ(shell.call(commands + "_begin", {{"filename", "a.exe"}, {"total", 3}}, panel), refused) << c.family;
    if (std::string(c.family) == "bodrin") {
      EXPECT_EQ(shell.call("kovel_bodrin_cancel", json::object(), panel), refused);
    }
    EXPECT_EQ(read_file(path), "ABC") << c.family << ": the owner's file is untouched";
    // "REVG" adds three bytes to the three already there, so the refused calls changed neither the
    // file nor the count.
    EXPECT_EQ(shell.call(commands + "_chunk", {{"data", "REVG"}}, c.owner), 6) << c.family;

    // The owner's window moved to another origin: that page is another page.
    ASSERT_TRUE(shell.backend().navigate(c.owner, "https://pemi.kovel.ir/app/bodrin-desktop"));
    // The window label is unchanged and only the origin differs. Ownership therefore depends on
    // both, and a page loaded later in the same window does not inherit the download.
    EXPECT_EQ(shell.call(commands + "_chunk", {{"data", "QUJD"}}, c.owner), refused) << c.family;
  }
}

TEST(DownloadSlotOwner, APageThatMayInstallTakesTheSlotFromOneThatMayNot) {
  DownloadShell shell;
  ASSERT_TRUE(shell.backend().create_window({.label = panel, .address = "https://pemi.kovel.ir/battle"}));
  const json refused = {{"error", "the download belongs to another page"}};
  // A page that may not install can still begin and feed a download while the slot is free.
  ASSERT_TRUE(shell.call("kovel_update_begin", {{"filename", "held.exe"}, {"total", 3}}, panel).is_string());
  ASSERT_EQ(shell.call("kovel_update_chunk", {{"data", "QUJD"}}, panel), 3);
  // Being allowed to install is not enough: the download must also belong to the calling page.
  EXPECT_EQ(shell.call("kovel_update_install", json::object(), "main"), refused) << "its installer never runs";
  // The slot is still held, yet this begin succeeds, because main may install and the holder may
  // not. The two refusals below show that it does not work the other way round.
  ASSERT_TRUE(shell.call("kovel_update_begin", {{"filename", "app.exe"}}, "main").is_string());
  EXPECT_EQ(shell.call("kovel_update_chunk", {{"data", "QUJD"}}, panel), refused);
  EXPECT_EQ(shell.call("kovel_update_begin", {{"filename", "held.exe"}}, panel), refused);
  // The slot now counts for app.exe from zero, so the 3 bytes fed by the earlier holder are not
  // included.
  EXPECT_EQ(shell.call("kovel_update_chunk", {{"data", "QUJD"}}, "main"), 3);
}

}  // namespace
}  // namespace kovel::downloads
