// The shared directory may stand in a temporary folder that every user can
// write to: a directory that somebody else could have prepared is never
// used, by the lock or by the marker.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/signin_dir.h"
#include "shared-signin/src/signout_marker.h"
#include "signin/directory_files.h"
#include "support/environment.h"
#include "support/temporary_folder.h"

namespace kovel::signin {
namespace {

using signin_test::read_file;
using signin_test::write_file;
using testing::ScopedEnvironment;
namespace fs = std::filesystem;

// Each case starts from a directory with a marker in it, spoils one property, and then expects the
// reader, the lock and the writer of the marker to keep away from it.
TEST(SharedDirectorySafety, RefusesADirectorySomebodyElseCouldHavePrepared) {
  struct Case {
    std::string_view what;
    std::function<void(const fs::path& directory, const fs::path& real)> prepare;
  };
  const Case cases[] = {
      {"group-writable", [](const fs::path& directory, const fs::path&) { ::chmod(directory.c_str(), 0770); }},
      {"world-writable", [](const fs::path& directory, const fs::path&) { ::chmod(directory.c_str(), 01777); }},
      {"a symbolic link to a private directory",
       [](const fs::path& directory, const fs::path& real) {
         fs::rename(directory, real);
         fs::create_directory_symlink(real, directory);
       }},
      {"owned by another user",
       [](const fs::path& directory, const fs::path&) { ASSERT_EQ(::chown(directory.c_str(), 65534, 65534), 0); }},
  };
  for (const auto& [what, prepare] : cases) {
    SCOPED_TRACE(what);
    // The text has to match the name in the table above, or the chown case would run and fail for
    // an ordinary user.
    if (what == "owned by another user" && ::geteuid() != 0) continue;  // only root can give a folder away
    const testing::TemporaryFolder temporary{"kovel-signin-test-"};
    const fs::path directory = temporary / "shared";
    // The second argument makes the new directory take its permissions from the temporary folder
    // and not from the umask, so that prepare alone decides what is wrong with it.
    fs::create_directory(directory, temporary.path());
    // A directory without a marker reads as 0 too, so a real value has to be there: 77 would come
    // back if the directory were used.
    write_file(directory / "signed-out-at", "77\n");
    prepare(directory, temporary / "real");

    EXPECT_EQ(shared_signin::read_signed_out_at(directory), 0);
    // No waiting is allowed, and the kind has to be FileError, which separates a refused directory
    // from a lock that was not free in time.
    const auto lock = shared_signin::acquire_device_lock(directory, std::chrono::milliseconds(0));
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().kind, shared_signin::DeviceLockError::Kind::FileError);
    EXPECT_FALSE(lock.error().text.empty());
    // In the link case this path leads through the link, so it also shows that nothing was made in
    // the real directory.
    EXPECT_FALSE(fs::exists(directory / "device.lock"));
    // The result of this call is not looked at; the unchanged file is the proof.
    shared_signin::advance_signed_out_at(directory);
    EXPECT_EQ(read_file(directory / "signed-out-at"), "77\n");
  }
}

TEST(SharedDirectorySafety, TheTemporaryFolderFallbackIsMadePrivate) {
  const testing::TemporaryFolder temporary{"kovel-signin-test-"};
  const ScopedEnvironment environment({{"KOVEL_SIGNIN_DIR", std::nullopt},
                                       {"XDG_RUNTIME_DIR", std::nullopt},
                                       {"HOME", "/home/user"},
                                       {"TMPDIR", temporary.path().string()}});
  const fs::path directory = shared_signin::shared_signin_dir();
  ASSERT_EQ(directory, temporary / "kovel-signin-09ba673d");
  // The umask belongs to the whole process, so it is put back before the next ASSERT, which could
  // leave the test early.
  const mode_t old_mask = ::umask(0);  // even a permissive umask makes no shared folder
  auto lock = shared_signin::acquire_device_lock(directory, shared_signin::device_lock_timeout);
  ::umask(old_mask);
  ASSERT_TRUE(lock) << lock.error().text;
  struct stat made {};
  // lstat does not follow a symbolic link, so a link to a directory would fail the S_ISDIR check.
  ASSERT_EQ(::lstat(directory.c_str(), &made), 0);
  EXPECT_TRUE(S_ISDIR(made.st_mode));
  // The mask keeps the set-id and sticky bits as well, so the mode has to be exactly 0700.
  EXPECT_EQ(made.st_mode & 07777, 0700u);
  EXPECT_EQ(made.st_uid, ::geteuid());
}

}  // namespace
}  // namespace kovel::signin
