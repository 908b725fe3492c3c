/*
 * Pins the path of the shared directory: which environment variable decides it, and how the
 * folder's name comes from a hash of HOME. The expected names are written out as literals, so a
 * change to the hash or to its format shows up here.
 */
#include "shared-signin/src/signin_dir.h"

#include <gtest/gtest.h>

#include "support/environment.h"
#include "support/temporary_folder.h"

namespace kovel::shared_signin {
namespace {

using testing::ScopedEnvironment;

TEST(SigninDir, HashesTheHomeLikeTheOtherPrograms) {
  struct Case {
    std::optional<std::string_view> home;
    std::string_view name;
  };
  // An unset, an empty and a non-UTF-8 home all give the same name.
  const Case cases[] = {
      {std::nullopt, "kovel-signin-84222325"}, {"", "kovel-signin-84222325"},          {"a", "kovel-signin-8601ec8c"},
      {"/home/user", "kovel-signin-09ba673d"}, {"\xff/home", "kovel-signin-84222325"},  // not UTF-8: hashed as if unset
  };
  for (const auto& [home, name] : cases) {
    EXPECT_EQ(signin_dir_name(home_hash(home)), name) << (home ? *home : "(unset)");
  }
  // The hash is padded to eight hex digits: 0xabc becomes 00000abc.
  EXPECT_EQ(signin_dir_name(0xabc), "kovel-signin-00000abc");
}

TEST(SigninDir, FollowsTheEnvironmentInItsOrder) {
  const testing::TemporaryFolder temporary{"kovel-signin-test-"};
  const std::string tmp = temporary.path().string();
  struct Case {
    std::optional<std::string> chosen, runtime, home;
    std::string expected;
  };
  // A chosen directory is used exactly as given, with its trailing slash and without an added
  // name. The other two places get the hashed name appended, and an empty variable counts as
  // unset.
  const Case cases[] = {
      {"/srv/shared", "/run/user/7", "a", "/srv/shared"},
      {"/srv/shared/", std::nullopt, std::nullopt, "/srv/shared/"},
      {"", "/run/user/7", "a", "/run/user/7/kovel-signin-8601ec8c"},
      {std::nullopt, "/run/user/7", "/home/user", "/run/user/7/kovel-signin-09ba673d"},
      {std::nullopt, "", "a", tmp + "/kovel-signin-8601ec8c"},
      {std::nullopt, "run/user/7", "a", tmp + "/kovel-signin-8601ec8c"},  // relative: no runtime folder
      {std::nullopt, std::nullopt, std::nullopt, tmp + "/kovel-signin-84222325"},
  };
  for (const auto& [chosen, runtime, home, expected] : cases) {
    // A variable without a value is removed, so the settings of the user running the test cannot
    // decide a case.
    const ScopedEnvironment environment(
        {{"KOVEL_SIGNIN_DIR", chosen}, {"XDG_RUNTIME_DIR", runtime}, {"HOME", home}, {"TMPDIR", tmp}});
    EXPECT_EQ(shared_signin_dir().string(), expected);
  }
}

}  // namespace
}  // namespace kovel::shared_signin
