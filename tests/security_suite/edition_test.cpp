// The security suite in its own edition: granted to the shell's windows,
// served from one state, each command's checks in their order, and its
// answers on real files, real sockets and stand-ins for netsh and curl.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "config/access_table.h"
#include "config/build_settings.h"
#include "config/own_commands.h"
#include "config/permissions.h"
#include "config/start_address.h"
#include "platform/unique_fd.h"
#include "security_suite/fixture_folder.h"
#include "security_suite/security_commands.h"
#include "security_suite/security_state.h"
#include "support/environment.h"
#include "support/shell_calls.h"
#include "support/stand_ins.h"

namespace kovel::security_suite {
namespace {

namespace fs = std::filesystem;
using kovel::testing::Argv;
using kovel::testing::ProgramDirectory;
using kovel::testing::ScopedEnvironment;
using nlohmann::json;
using testing::FixtureFolder;
using testing::mode_of;
using testing::read_bytes;
using testing::test_bytes;

// Compared as a whole object by the own-page test, so a changed word or an extra key in the
// refusal fails it.
const json not_own_page = {{"error", "security suite: not the application's own page"}};

// An error answer is an object with the single key "error". Comparing against it with EXPECT_EQ
// also shows that no partial result came along with the error.
json failure(std::string_view text) { return {{"error", text}}; }
// The entry form that av_scan lists under "files" and usb_scan under "infected". The path is
// spelled as the scan reached it, so a scan from "." gives "./two/eicar.com" and not an absolute
// path. download_check puts the signature next to its own path instead and has no such list.
json hit(const fs::path& path) { return {{"path", path.string()}, {"signature", "EICAR-Test-File"}}; }

class SecuritySuiteEditionTest : public ::testing::Test {
 protected:
  SecuritySuiteEditionTest() : calls_({security_suite_commands()}) {
    // The state has to be managed before the first call; a shell without it answers the commands
    // that need it with "not managed", as the stateless shell further down shows.
    calls_.states().manage(create_security_state());
    // The commands that change files or the firewall look at the page that the calling window
    // shows, so "main" is put on the start page here. Without this step they would answer with the
    // refusal held in not_own_page.
    EXPECT_TRUE(calls_.backend().navigate("main", std::string(config::start_url)));
    programs_.add_stand_in("netsh");
    programs_.add_stand_in("curl");
  }

  // Calls from the "main" window with an empty argument object unless told otherwise. The own-page
  // test passes another window to see the answer change.
  json call(const std::string& command, json args = json::object(), std::string window = "main") {
    return calls_.call(command, std::move(args), std::move(window));
  }
  // Where the copies lie on disk, worked out from the scratch folder and not asked of a command,
  // so that tests can check names, modes and bytes independently of what the commands report.
  fs::path quarantine_folder() const { return data_ / "data" / std::string(config::identifier) / "quarantine"; }

  FixtureFolder files_;
  FixtureFolder data_;
  // Sends the quarantine into the scratch folder instead of the data folder of whoever runs the
  // tests. Nothing in the fixture creates "data", so the commands must make the folders on the way
  // to the quarantine themselves.
  ScopedEnvironment data_home_{{{"XDG_DATA_HOME", (data_ / "data").string()}}};
  ProgramDirectory programs_{ProgramDirectory::Search::only};
  kovel::testing::ShellCalls calls_;
};

TEST(SecuritySuiteGrant, GrantsTheWholeFamilyToTheShellsWindows) {
  ASSERT_TRUE(config::panel_gate(config::Panel::security_suite));
  std::size_t granted = 0;
  // is_granted adds 0 or 1. The loop runs over the commands of every family, so the sum below
  // changes whenever a command is granted or withdrawn anywhere, not just in this suite.
  for (const config::OwnCommand& command : config::own_commands) granted += config::is_granted(command);
  EXPECT_EQ(granted, 56u + 23u);
  const config::PermissionManifest manifest = config::own_permission_manifest();
  // Two permissions for each granted command, one with the prefix "allow-" and one with "deny-".
  // The names below also show that underscores become hyphens: av_quarantine_restore gives
  // "allow-av-quarantine-restore".
  EXPECT_EQ(manifest.permissions.size(), 2 * granted);
  EXPECT_TRUE(manifest.permissions.contains("allow-av-quarantine-restore"));
  EXPECT_TRUE(manifest.permissions.contains("deny-history"));

  const auto table = config::build_access_table();
  ASSERT_TRUE(table) << table.error();
  const auto start = url::parse(config::start_url);
  ASSERT_TRUE(start);
  for (const config::OwnCommand& command : config::own_commands) {
    if (command.family != config::Family::security_suite) continue;
    // The origin is the start page's in all three checks, so the window is all that differs:
    // "main" and "private-b" are admitted, and an unknown window is turned away even with the
    // right origin.
    EXPECT_TRUE(table->admit(command.name, "main", "main", config::call_origin_of(*start))) << command.name;
    EXPECT_TRUE(table->admit(command.name, "private-b", "private-b", config::call_origin_of(*start)));
    EXPECT_FALSE(table->admit(command.name, "elsewhere", "elsewhere", config::call_origin_of(*start)));
  }
}

TEST_F(SecuritySuiteEditionTest, KeepsShieldsAndTheRealTimeFlagInMemory) {
  EXPECT_EQ(call("status"), json::parse(R"({"quarantine_count": 0, "rt_dirs": [], "rt_on": false, "shield": []})"));
  // Switching off what is already off is no error and gives the same answer again.
  for (int twice = 0; twice < 2; ++twice)
    EXPECT_EQ(call("rt_protect", {{"on", false}}), json::parse(R"({"dirs": [], "on": false})"));
  EXPECT_EQ(call("rt_protect", {{"on", true}}), json::parse(R"({"dirs": [], "on": true})"));

  // The first two calls add the same text, and the folder still appears once in the answer to the
  // third. Folders are compared as plain text: the spelling with a trailing backslash is a second
  // entry, and the list keeps the order in which they were added.
  call("shield_add", {{"folder", "C:\\Users\\u"}});
  call("shield_add", {{"folder", "C:\\Users\\u"}});
  EXPECT_EQ(call("shield_add", {{"folder", "C:\\Users\\u\\"}}),
            json({{"folders", {"C:\\Users\\u", "C:\\Users\\u\\"}}}));
  // Removing a folder that was not added leaves the list alone and answers like any other removal,
  // without an error.
  EXPECT_EQ(call("shield_remove", {{"folder", "/never/added"}}),
            json({{"folders", {"C:\\Users\\u", "C:\\Users\\u\\"}}}));
  // Removal is by exact text as well, so the spelling with the trailing backslash stays behind.
  EXPECT_EQ(call("shield_remove", {{"folder", "C:\\Users\\u"}}), json({{"folders", {"C:\\Users\\u\\"}}}));
  EXPECT_EQ(call("shield_folders"), json({{"folders", {"C:\\Users\\u\\"}}}));
  EXPECT_EQ(call("status"),
            json::parse(R"({"quarantine_count": 0, "rt_dirs": [], "rt_on": true, "shield": ["C:\\Users\\u\\"]})"));
}

TEST_F(SecuritySuiteEditionTest, TakesStateAndArgumentsBeforeAnythingElse) {
  EXPECT_EQ(call("shield_add"),
            failure("invalid args `folder` for command `shield_add`: command shield_add missing required key folder"));
  // A value of the wrong type is refused and not converted: "yes" is no boolean and "80" is no
  // port number. Just the presence of an error is checked here, so the wording of these refusals
  // may change freely.
  EXPECT_EQ(call("rt_protect", {{"on", "yes"}}).contains("error"), true);
  EXPECT_EQ(call("fw_set_rule", {{"name", "x"}, {"action", "allow"}, {"port", "80"}}).contains("error"), true);
  // 65535 is the largest port that fits in 16 bits, and 65536 is one past it. It must be refused
  // and not wrapped round to 0, which is a port value that the command accepts.
  EXPECT_EQ(call("fw_set_rule", {{"name", "x"}, {"action", "allow"}, {"port", 65536}}).contains("error"), true);
  EXPECT_EQ(programs_.runs(), std::vector<Argv>{}) << "netsh never ran";

  // This shell has the same commands but no state. history is called without arguments, so the
  // missing state is what stops it, and the answer names both the state and the command.
  kovel::testing::ShellCalls stateless({security_suite_commands()});
  EXPECT_EQ(stateless.call("history"),
            failure("state `state` is not managed for command `history`: this edition has no such state"));
}

TEST_F(SecuritySuiteEditionTest, AnswersBusyForEverLockingCommandOnceItsLockIsBroken) {
  // The very state that the commands use, so a lock taken here is the one they will ask for.
  const auto state = calls_.states().find<SecurityState>();
  try {
    // The guard is a local, so the exception destroys it while the stack unwinds. That does not
    // merely release the lock but leaves it broken: the commands below answer with the text of
    // busy although nobody holds it any more.
    auto held = state->lock(busy);
    throw std::runtime_error("a holder fails");
  } catch (const std::runtime_error&) {
  }
  for (const char* command : {"status", "history", "av_quarantine_list", "fw_rules", "net_inspect"})
    EXPECT_EQ(call(command), failure(busy)) << command;
  EXPECT_EQ(call("usb_scan", {{"path", files_.path().string()}}), failure(busy));
  // The folder is empty, hence 0 files scanned. Getting a count at all shows that this command
  // does not depend on the broken lock.
  EXPECT_EQ(call("av_scan", {{"mode", "custom"}, {"path", files_.path().string()}})["scanned"], 0)
      << "the tree scan takes no lock";
}

TEST_F(SecuritySuiteEditionTest, ScansATreeFromTheRootTheModeChooses) {
  files_.write("a.txt", "plain");
  files_.write("one/b.txt", "plain");
  const fs::path deep = files_.write("one/two/eicar.com", test_bytes());
  const std::string root = files_.path().string();
  // The count is of files and not of folders: a.txt, one/b.txt and one/two/eicar.com make 3, while
  // "one" and "two" add nothing.
  EXPECT_EQ(call("av_scan", {{"mode", "custom"}, {"path", root}}),
            json({{"files", {hit(deep)}}, {"infected", 1}, {"mode", "custom"}, {"root", root}, {"scanned", 3}}));
  // Modes are matched with their case, so "Full" is unknown although "full" is accepted below.
  EXPECT_EQ(call("av_scan", {{"mode", "Full"}}), failure("unknown scan mode"));
  const std::string missing = (files_ / "missing").string();
  // A root that does not exist is no error: it counts as one scanned entry with no hits, whereas
  // an existing empty folder counts as 0.
  EXPECT_EQ(call("av_scan", {{"mode", "custom"}, {"path", missing}}),
            json({{"files", json::array()}, {"infected", 0}, {"mode", "custom"}, {"root", missing}, {"scanned", 1}}));

  {
    // A quick scan takes its root from HOME, so pointing HOME at the scratch folder keeps the test
    // away from real files and gives the same three files as the custom scan above.
    const ScopedEnvironment home({{"HOME", root}});
    const json quick = call("av_scan", {{"mode", "quick"}});
    EXPECT_EQ(quick["root"], root);
    EXPECT_EQ(quick["scanned"], 3);
    EXPECT_EQ(call("av_scan", {{"mode", "full"}})["files"], quick["files"]);
  }
  // The current folder, for a custom scan without a path and without a usable HOME.
  const fs::path saved = fs::current_path();
  // The current folder belongs to the whole process. It is put back at the end of the test, since
  // later tests would otherwise run inside a scratch folder that has been removed.
  fs::current_path(files_ / "one");
  using Home = std::optional<std::string>;
  // HOME is first unset and then set to bytes that are not UTF-8: 0xe9 opens a sequence that
  // nothing continues. Both make a quick scan fall back to ".", which is "one" here, so b.txt and
  // two/eicar.com give 2 scanned files and 1 hit.
  for (const Home& home : {Home(), Home("/home/caf\xe9")}) {
    const ScopedEnvironment variable({{"HOME", home}});
    EXPECT_EQ(
        call("av_scan", {{"mode", "quick"}}),
        json({{"files", {hit("./two/eicar.com")}}, {"infected", 1}, {"mode", "quick"}, {"root", "."}, {"scanned", 2}}));
  }
  // A null path counts as no path, and the answer then reports the root as ".".
  EXPECT_EQ(call("av_scan", {{"mode", "custom"}, {"path", nullptr}})["root"], ".");
  fs::current_path(saved);
}

TEST_F(SecuritySuiteEditionTest, ChecksADriveTopLevelAndSingleDownloads) {
  const fs::path top = files_.write("eicar.com", test_bytes());
  files_.write("sub/eicar.com", test_bytes());
  const std::string root = files_.path().string();
  // Here the count is of the entries directly in the folder, so eicar.com and the folder "sub"
  // make 2. The test file inside "sub" is neither counted nor reported, because this scan does not
  // descend.
  EXPECT_EQ(call("usb_scan", {{"path", root}}), json({{"infected", {hit(top)}}, {"path", root}, {"scanned", 2}}));
  // A path to a file has no entries to list: the answer is an empty result and not an error, even
  // though the file itself would match.
  EXPECT_EQ(call("usb_scan", {{"path", top.string()}}),
            json({{"infected", json::array()}, {"path", top.string()}, {"scanned", 0}}));

  EXPECT_EQ(call("download_check", {{"path", top.string()}}),
            json({{"infected", true}, {"path", top.string()}, {"signature", "EICAR-Test-File"}}));
  // Something that cannot be read as a file is reported as not infected, and "signature" stays in
  // the answer as null, so the shape does not depend on the outcome.
  EXPECT_EQ(call("download_check", {{"path", root}}),
            json({{"infected", false}, {"path", root}, {"signature", nullptr}}));

  // A NUL would cut the path short at the system call: nothing there is read.
  const std::string cut = top.string() + std::string(1, '\0') + ".txt";
  // The text before the NUL is the path of a file that does match, so a shortened path would show
  // up as infected. In the same way the next line would count 2 entries instead of 0 if the root
  // were cut out of its argument.
  EXPECT_EQ(call("download_check", {{"path", cut}})["infected"], false);
  EXPECT_EQ(call("usb_scan", {{"path", root + std::string(1, '\0')}})["scanned"], 0);
  EXPECT_EQ(call("av_scan", {{"mode", "custom"}, {"path", cut}})["infected"], 0);
}

TEST_F(SecuritySuiteEditionTest, QuarantinesACopyAndLeavesTheSourceInPlace) {
  const fs::path first = files_.write("one/eicar.com", test_bytes());
  const fs::path second = files_.write("two/eicar.com", "other bytes");
  // The source is made executable to prove that the copy does not take over its mode; the check
  // for 0600 below would prove nothing with a plain source.
  fs::permissions(second, fs::perms::owner_all);
  EXPECT_EQ(call("av_quarantine", {{"path", first.string()}}),
            json({{"original", first.string()}, {"quarantined", "eicar.com"}, {"size", 68}}));
  // Records go by file name without the folder. This second eicar.com therefore replaces the
  // record and the copy of the first one, and the list holds a single item with size 11, the
  // length of "other bytes".
  EXPECT_EQ(call("av_quarantine", {{"path", second.string()}}),
            json({{"original", second.string()}, {"quarantined", "eicar.com"}, {"size", 11}}));
  EXPECT_EQ(call("av_quarantine_list"),
            json({{"items", {{{"name", "eicar.com"}, {"original", second.string()}, {"size", 11}}}}}));
  EXPECT_EQ(read_bytes(first), test_bytes()) << "the source stays as it was";
  EXPECT_EQ(read_bytes(quarantine_folder() / "eicar.com"), "other bytes");
  EXPECT_EQ(mode_of(quarantine_folder()), 0700u);
  EXPECT_EQ(mode_of(quarantine_folder() / "eicar.com"), 0600u) << "no execute bits";

  // An empty file is accepted like any other, while the folder on the next line is refused. That
  // makes the count 2: the record for eicar.com and the one for "empty".
  call("av_quarantine", {{"path", files_.write("empty", "").string()}});
  EXPECT_EQ(call("av_quarantine", {{"path", (files_ / "one/").string()}}), failure("cannot read file"));
  EXPECT_EQ(call("status")["quarantine_count"], 2);
  EXPECT_EQ(call("av_quarantine", {{"path", (files_ / "missing").string()}}), failure("cannot read file"));
  // Opening a pipe for reading normally waits until someone opens it for writing, and nobody does
  // so here. The command has to refuse it without waiting, or the test would hang.
  EXPECT_EQ(call("av_quarantine", {{"path", files_.fifo("pipe").string()}}), failure("cannot read file"));
  // A NUL would cut the path short at the system call.
  EXPECT_EQ(call("av_quarantine", {{"path", first.string() + std::string(1, '\0') + "x"}}),
            failure("cannot read file"));
}

// Resident memory of this process, in MiB.
double resident_mib() {
  // The kernel gives this value in kB. Cutting off the six characters of "VmRSS:" leaves the
  // number, std::stod skips the blanks before it and stops at the unit, and dividing by 1024 gives
  // MiB: 20480 kB becomes 20.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// What a file occupies on disk, as opposed to its length: st_blocks counts units of 512 bytes, and
// holes add nothing to it. If stat fails, the result is the largest possible value, so a check
// that the file is small fails instead of passing on a missing file.
std::uint64_t allocated_bytes(const fs::path& file) {
  struct stat seen {};
  return ::stat(file.c_str(), &seen) == 0 ? std::uint64_t(seen.st_blocks) * 512 : ~std::uint64_t{0};
}

std::string bytes_at(const fs::path& file, off_t offset, std::size_t count) {
  const platform::UniqueFd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  std::string bytes(count, '\0');
  // A read that meets the end of the file shortens the string, and a failed open or read leaves it
  // empty, so a comparison with the expected bytes fails in both cases.
  const ssize_t got = in ? ::pread(in.get(), bytes.data(), count, offset) : -1;
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return bytes;
}

// A 1 GiB file took 1 GB of memory, and its copy was written dense.
TEST_F(SecuritySuiteEditionTest, KeepsALargeSparseFileOutOfMemoryAndKeepsItsHoles) {
  constexpr off_t size = off_t{1} << 30;
  const std::string text = test_bytes();
  // Data at the very start, in the middle and at the very end, with holes between. The 5 takes the
  // middle piece off any block boundary, and the last piece starts at 1073741824 - 68 = 1073741756
  // and ends with the file, so a copy that loses its tail is noticed.
  const off_t data_at[] = {0, size / 2 + 5, size - static_cast<off_t>(text.size())};
  const fs::path file = files_ / "disk.img";
  {
    const platform::UniqueFd out(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    // ftruncate sets the length without writing anything; what is not written afterwards stays a
    // hole where the file system supports them.
    ASSERT_TRUE(out && ::ftruncate(out.get(), size) == 0);
    for (const off_t at : data_at) ASSERT_EQ(::pwrite(out.get(), text.data(), text.size(), at), ssize_t(text.size()));
  }
  // 16 MiB is a 64th of the file's length: far more than the three short pieces need, and far less
  // than a dense copy would take.
  constexpr std::uint64_t few_mib = 16 << 20;
  if (allocated_bytes(file) > few_mib) GTEST_SKIP() << "this file system keeps no holes";

  // Measured right before the call, so what the process already uses does not count. The 32 MiB
  // allowed below leave room for ordinary growth but not for the 1024 MiB of the file.
  const double before = resident_mib();
  EXPECT_EQ(call("av_quarantine", {{"path", file.string()}}),
            json({{"original", file.string()}, {"quarantined", "disk.img"}, {"size", size}}));
  EXPECT_LT(resident_mib() - before, 32.0) << "the bytes read are not held in memory";
  EXPECT_EQ(call("av_quarantine_list")["items"][0]["size"], size);
  EXPECT_LT(allocated_bytes(quarantine_folder() / "disk.img"), few_mib) << "the copy keeps the holes";
  std::vector<std::string> kept;
  // Reads the folder itself, because the list command reports records and would not show a stray
  // file left beside the copy.
  for (const auto& entry : fs::directory_iterator(quarantine_folder())) kept.push_back(entry.path().filename());
  EXPECT_EQ(kept, std::vector<std::string>{"disk.img"}) << "the bytes read are kept under no name";

  // Cuts the original down to 13 bytes, so the restore has to bring back the full length and the
  // data at all three places.
  files_.write("disk.img", "changed since");
  EXPECT_EQ(call("av_quarantine_restore", {{"name", "disk.img"}}),
            json({{"restored", "disk.img"}, {"to", file.string()}}));
  EXPECT_EQ(fs::file_size(file), std::uintmax_t(size));
  EXPECT_LT(allocated_bytes(file), few_mib) << "the restored file keeps the holes";
  for (const off_t at : data_at) EXPECT_EQ(bytes_at(file, at, text.size()), text) << at;
  // A quarter of the way in lies between the first and the second piece of data, so this range
  // must read as zeros.
  EXPECT_EQ(bytes_at(file, size / 4, 4096), std::string(4096, '\0'));
}

TEST_F(SecuritySuiteEditionTest, RestoresAndDeletesEachRecordOnce) {
  const fs::path file = files_.write("eicar.com", test_bytes());
  call("av_quarantine", {{"path", file.string()}});
  // The original is overwritten first; otherwise a restore that did nothing would pass the check
  // of its bytes.
  files_.write("eicar.com", "changed since");
  EXPECT_EQ(call("av_quarantine_restore", {{"name", "eicar.com"}}),
            json({{"restored", "eicar.com"}, {"to", file.string()}}));
  EXPECT_EQ(read_bytes(file), test_bytes());
  // A successful restore uses up the record, so the same name is unknown the second time.
  EXPECT_EQ(call("av_quarantine_restore", {{"name", "eicar.com"}}), failure("not quarantined"));

  call("av_quarantine", {{"path", file.string()}});
  EXPECT_EQ(call("av_quarantine_delete", {{"name", "eicar.com"}}), json({{"deleted", "eicar.com"}}));
  // The record decides and not the file: the copy still lies in the quarantine folder, as checked
  // below, yet once its record is deleted it can be neither restored nor deleted again.
  EXPECT_EQ(call("av_quarantine_restore", {{"name", "eicar.com"}}), failure("not quarantined"));
  EXPECT_EQ(call("av_quarantine_delete", {{"name", "eicar.com"}}), failure("not quarantined"));
  EXPECT_TRUE(fs::exists(quarantine_folder() / "eicar.com")) << "delete touches no file";

  const fs::path empty = files_.write("empty", "");
  call("av_quarantine", {{"path", empty.string()}});
  // Restoring an empty file has to cut the grown one back to nothing; merely writing zero bytes
  // over it would leave "grown" in place.
  files_.write("empty", "grown");
  EXPECT_TRUE(call("av_quarantine_restore", {{"name", "empty"}}).contains("restored"));
  EXPECT_EQ(read_bytes(empty), "");
}

TEST_F(SecuritySuiteEditionTest, KeepsTheRecordWhenARestoreFails) {
  const fs::path file = files_.write("gone/eicar.com", test_bytes());
  call("av_quarantine", {{"path", file.string()}});
  // Takes away the parent folder as well. The restore does not create it again but fails, and the
  // record stays for another try.
  fs::remove_all(files_ / "gone");
  EXPECT_EQ(call("av_quarantine_restore", {{"name", "eicar.com"}}), failure("cannot restore"));
  EXPECT_EQ(call("av_quarantine_list")["items"].size(), 1u) << "the bytes are not lost";

  // A link planted where the original was is left as it is, and so is its target.
  fs::create_directory(files_ / "gone");
  const fs::path target = files_.write("target", "someone else's");
  fs::create_symlink(target, file);
  EXPECT_EQ(call("av_quarantine_restore", {{"name", "eicar.com"}}), failure("cannot restore"));
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(read_bytes(target), "someone else's");

  // With the link gone, the same record restores at last: neither of the two failed attempts has
  // used it up or harmed its bytes.
  fs::remove(file);
  EXPECT_TRUE(call("av_quarantine_restore", {{"name", "eicar.com"}}).contains("restored"));
  EXPECT_EQ(read_bytes(file), test_bytes());
}

// The soft limit of open files, lowered for one test.
class OpenFileLimit {
 public:
  // Changes just the soft limit and caps it at the hard one, since a soft limit above the hard
  // limit is refused. The hard limit stays as it was, which is what lets the destructor raise the
  // soft limit again without privileges. If either call fails, set_ stays false and nothing is
  // undone later.
  explicit OpenFileLimit(rlim_t soft) {
    if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min(soft, saved_.rlim_max);
    set_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~OpenFileLimit() {
    if (set_) ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  // A copy would put the saved limit back when it is destroyed, while the original still counts on
  // the lowered one.
  OpenFileLimit(const OpenFileLimit&) = delete;
  OpenFileLimit& operator=(const OpenFileLimit&) = delete;

  bool set() const { return set_; }

 private:
  rlimit saved_{};
  bool set_ = false;
};

std::size_t open_descriptors() {
  // Reading the folder opens a descriptor of its own, which is in the count. It is there every
  // time, so comparing two results still gives the right difference.
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Each record held a descriptor: past the usual limit of open files the
// quarantine failed, and so did every command that opens a file or a pipe.
TEST_F(SecuritySuiteEditionTest, KeepsAnyNumberOfRecordsWithoutADescriptorEach) {
  const fs::path test_file = files_.write("eicar.com", test_bytes());
  const fs::path listing = files_.write("rules", "Rule Name: one\n");
  const ScopedEnvironment rules({{"KOVEL_NETSH_RULES", listing.string()}});
  const OpenFileLimit usual(1024);
  ASSERT_TRUE(usual.set());
  call("av_quarantine", {{"path", test_file.string()}});
  // Taken after the first record, so that anything the quarantine opens once and keeps is already
  // part of the baseline. The check below then allows 2 more, however many records follow.
  const std::size_t after_one = open_descriptors();
  // More than the limit of 1024 set above: one descriptor for each record would run out before the
  // loop ends.
  constexpr int records = 1100;
  for (int record = 0; record < records; ++record) {
    // The number serves as both file name and content, so record 1099 has 4 bytes and a mix-up
    // between records would show in the size or in the restored bytes.
    const std::string name = std::to_string(record);
    const json answer = call("av_quarantine", {{"path", files_.write("many/" + name, name).string()}});
    ASSERT_EQ(answer,
              json({{"original", (files_ / "many" / name).string()}, {"quarantined", name}, {"size", name.size()}}));
  }
  EXPECT_LE(open_descriptors(), after_one + 2);
  EXPECT_EQ(call("status")["quarantine_count"], records + 1);
  EXPECT_EQ(call("download_check", {{"path", test_file.string()}})["infected"], true) << "a command that opens a file";
  EXPECT_EQ(call("fw_rules"), json::parse(R"({"engine": "netsh", "rules": [{"name": "Rule Name: one"}]})"))
      << "a command that runs a program";
  files_.write("many/1099", "changed since");
  EXPECT_TRUE(call("av_quarantine_restore", {{"name", "1099"}}).contains("restored"));
  EXPECT_EQ(read_bytes(files_ / "many/1099"), "1099");
  EXPECT_EQ(call("av_quarantine_delete", {{"name", "7"}}), json({{"deleted", "7"}}));
  // 1101 records were made; one has been restored and one deleted, which leaves 1099.
  EXPECT_EQ(call("status")["quarantine_count"], records - 1);
}

TEST_F(SecuritySuiteEditionTest, ChangesFilesAndTheFirewallOnlyForTheOwnPage) {
  const fs::path file = files_.write("eicar.com", test_bytes());
  // Made from the own page, so that restore and delete have a record they could really act on. The
  // refusals below can then not be mistaken for "not quarantined".
  call("av_quarantine", {{"path", file.string()}});
  const std::pair<const char*, json> changes[] = {
      {"av_quarantine", {{"path", file.string()}}},
      {"av_quarantine_restore", {{"name", "eicar.com"}}},
      {"av_quarantine_delete", {{"name", "eicar.com"}}},
      {"fw_set_rule", {{"name", "x"}, {"action", "allow"}}},
  };
  // "private-b" is a window that the access table admits, so this refusal comes from the page
  // check and not from the grant. The next step takes "main" itself to another site and gets the
  // same answer.
  for (const auto& [command, args] : changes) EXPECT_EQ(call(command, args, "private-b"), not_own_page) << command;
  ASSERT_TRUE(calls_.backend().navigate("main", "https://elsewhere.example/"));
  for (const auto& [command, args] : changes) EXPECT_EQ(call(command, args), not_own_page) << command;
  // The record is still there after both rounds, and the list is served although "main" now shows
  // another site.
  EXPECT_EQ(call("av_quarantine_list")["items"].size(), 1u);
  EXPECT_EQ(programs_.runs(), std::vector<Argv>{});
  EXPECT_EQ(call("download_check", {{"path", file.string()}}, "private-b")["infected"], true)
      << "reading commands serve every granted window";
}

TEST_F(SecuritySuiteEditionTest, ListsAndAddsFirewallRulesThroughNetsh) {
  const fs::path listing = files_.write("rules", "Rule Name: one\n\nRule Name: two\nEnabled: Yes\n");
  {
    const ScopedEnvironment rules({{"KOVEL_NETSH_RULES", listing.string()}});
    EXPECT_EQ(call("fw_rules"), json::parse(R"({"engine": "netsh", "rules": [{"name": "Rule Name: one"},
                                                                              {"name": "Rule Name: two"}]})"));
  }
  // The expected answers pin the verb: the exact text "allow" allows, while "Allow" and the empty
  // text fall back to "block". A port may be left out, be null or be 0 without an error.
  EXPECT_EQ(call("fw_set_rule", {{"name", "Block port 4444"}, {"action", "block"}, {"port", 4444}}),
            json({{"action", "block"}, {"engine", "netsh"}, {"set", "Block port 4444"}}));
  EXPECT_EQ(call("fw_set_rule", {{"name", "a"}, {"action", "allow"}})["action"], "allow");
  EXPECT_EQ(call("fw_set_rule", {{"name", "a"}, {"action", "Allow"}, {"port", nullptr}})["action"], "block");
  EXPECT_EQ(call("fw_set_rule", {{"name", "a"}, {"action", ""}, {"port", 0}})["action"], "block");
  // The name is an argument of its own after "name=", so the spaces in "Block port 4444" do not
  // split it into further words for netsh.
  const auto add = [](const char* name, const char* verb) {
    return Argv{"netsh", "advfirewall", "firewall", "add", "rule", "name=", name, "dir=in", "action=", verb};
  };
  // One listing and four additions, in the order of the calls. The outer parentheses are needed
  // because the macro would otherwise take the commas between the braces as separators of its own
  // arguments.
  EXPECT_EQ(programs_.runs(), (std::vector<Argv>{{"netsh", "advfirewall", "firewall", "show", "rule"},
                                                 add("Block port 4444", "block"),
                                                 add("a", "allow"),
                                                 add("a", "block"),
                                                 add("a", "block")}));

  // Emptied so that the check after the two refused names sees any run they cause: the name must
  // be judged before netsh is started.
  programs_.clear_log();
  EXPECT_EQ(call("fw_set_rule", {{"name", "x action=allow"}, {"action", "block"}}),
            failure("firewall rule name may not hold \"=\", a quote or control characters"));
  EXPECT_EQ(call("fw_set_rule", {{"name", ""}, {"action", "block"}}), failure("firewall rule name is empty"));
  EXPECT_EQ(programs_.runs(), std::vector<Argv>{});
  {
    const ScopedEnvironment denied({{"KOVEL_NETSH_DENIED", std::string("1")}});
    EXPECT_EQ(call("fw_set_rule", {{"name", "a"}, {"action", "block"}}),
              failure("netsh could not add the rule (exit code 1): The requested operation requires elevation "
                      "(Run as administrator)."));
  }
  // Without netsh the two commands differ: adding a rule reports an error, while listing answers
  // with an empty list.
  programs_.remove("netsh");
  EXPECT_EQ(call("fw_set_rule", {{"name", "a"}, {"action", "block"}}), failure("program not found"));
  EXPECT_EQ(call("fw_rules"), json({{"engine", "netsh"}, {"rules", json::array()}}));
}

TEST_F(SecuritySuiteEditionTest, ListsThisProcesssLoopbackConnection) {
  platform::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in the address is still 0, so the kernel picks a free one; getsockname then writes
  // the chosen port into the same struct for the connect below.
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(listener.get(), 1), 0);
  ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
  platform::UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The kernel completes the connection from the listener's queue, so the client's end is
  // established although nothing here accepts it.
  ASSERT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&address), length), 0);

  const json answer = call("net_inspect");
  EXPECT_EQ(answer["engine"], "netstat");
  const std::string remote = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const auto& connections = answer["connections"];
  // The machine may have other connections, so one match is enough. The row looked for is the
  // client's end, whose remote side is the listener, and the pid is compared as text because the
  // answer holds it as a string.
  EXPECT_TRUE(std::any_of(connections.begin(), connections.end(), [&](const json& connection) {
    return connection["remote"] == remote && connection["pid"] == std::to_string(::getpid());
  })) << answer.dump();
}

TEST_F(SecuritySuiteEditionTest, ReportsTheMirrorOnlineOnlyOnStatus200) {
  const std::string mirror = "https://" + std::string(config::web_host) + "/clamav";
  {
    const ScopedEnvironment status({{"KOVEL_CURL_STATUS", std::string("200")}});
    EXPECT_EQ(call("av_update"), json({{"message", "signatures updated"}, {"mirror", mirror}, {"online", true}}));
  }
  // Being offline is an ordinary answer and not an error. It still names the mirror, and it is the
  // same for a status of 404, for no connection and for a missing curl.
  const json offline = {{"message", "offline \u2014 last signatures kept"}, {"mirror", mirror}, {"online", false}};
  {
    const ScopedEnvironment status({{"KOVEL_CURL_STATUS", std::string("404")}});
    EXPECT_EQ(call("av_update"), offline);
  }
  EXPECT_EQ(call("av_update"), offline) << "no connection";
  // One run for each of the three calls so far; the size is asserted first because the next check
  // reads element 0.
  ASSERT_EQ(programs_.runs().size(), 3u);
  EXPECT_EQ(programs_.runs()[0],
            (Argv{"curl", "-q", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "5", mirror}));
  programs_.remove("curl");
  EXPECT_EQ(call("av_update"), offline) << "no curl";
}

TEST_F(SecuritySuiteEditionTest, EchoesExclusionsAndSchedulesWithoutKeepingThem) {
  EXPECT_EQ(call("exclusion_add", {{"path", "/tmp/x"}}), json({{"added", "/tmp/x"}}));
  // The addition above was confirmed but has not entered the list, and removing a path or an id
  // that is unknown is confirmed just the same.
  EXPECT_EQ(call("exclusions"), json({{"paths", json::array()}}));
  EXPECT_EQ(call("exclusion_remove", {{"path", "never"}}), json({{"removed", "never"}}));
  // The time is passed back as it came, so even text that is no time is accepted.
  EXPECT_EQ(call("schedule_add", {{"mode", "quick"}, {"time", "any text"}}),
            json({{"added", {{"mode", "quick"}, {"time", "any text"}}}}));
  EXPECT_EQ(call("schedule"), json({{"items", json::array()}}));
  EXPECT_EQ(call("schedule_remove", {{"id", "unused"}}), json({{"removed", "unused"}}));
  // A finished scan leaves no event behind either: history stays empty.
  call("av_scan", {{"mode", "custom"}, {"path", files_.path().string()}});
  EXPECT_EQ(call("history"), json({{"events", json::array()}}));
  EXPECT_EQ(call("schedule_remove", {{"id", 7}}).contains("error"), true);
}

}  // namespace
}  // namespace kovel::security_suite
