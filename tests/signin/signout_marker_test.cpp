/*
 * Checks the marker in two steps: parsing its text, then reading and advancing the file in a real
 * directory. Reading gives 0 for whatever is missing or unusable, so 0 doubles as "no sign-out
 * known". Advancing writes the current time in milliseconds, or one more than the stored value
 * when that is already ahead of the clock, so the number grows each time.
 */
#include "shared-signin/src/signout_marker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <regex>

#include "shared-signin/src/clock.h"
#include "signin/directory_files.h"
#include "support/temporary_folder.h"

namespace kovel::signin {
namespace {

using signin_test::read_file;
using signin_test::write_file;

TEST(SignoutMarker, ReadsTheTextAsOneSignedNumber) {
  struct Case {
    std::string_view text;
    std::int64_t value;
  };
  // A number out of range gives 0 and is not clamped: 9223372036854775807 is read as it is, one
  // more is not. The \xff literal is split so that the escape does not take the digits after it.
  const Case cases[] = {
      {" 42\n", 42},
      {"+7", 7},
      {"-5", -5},
      {"007", 7},
      {"\u00A0\t42\u3000\r\n", 42},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", 0},
      {"-", 0},
      {"+", 0},
      {"", 0},
      {" \n", 0},
      {"12a", 0},
      {"4 2", 0},
      {"+-5", 0},
      {"--5", 0},
      {"++5", 0},
      {"0x10", 0},
      {"1.5", 0},
      {"\uFF11\uFF12", 0},  // full-width digits are no ASCII digits
      {"\xff"
       "42",
       0},  // not UTF-8
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(shared_signin::parse_signed_out_at(text), value) << '"' << text << '"';
}

class SignoutMarkerFiles : public ::testing::Test {
 protected:
  testing::TemporaryFolder temporary{"kovel-signin-test-"};
  // Not created here, so that each test decides whether the directory exists beforehand.
  const std::filesystem::path directory = temporary / "shared";
  const std::filesystem::path marker = directory / "signed-out-at";
};

TEST_F(SignoutMarkerFiles, IsZeroWithoutDirectoryOrMarkerAndCreatesNothing) {
  EXPECT_EQ(shared_signin::read_signed_out_at(directory), 0);
  EXPECT_FALSE(std::filesystem::exists(directory));
  std::filesystem::create_directory(directory);
  EXPECT_EQ(shared_signin::read_signed_out_at(directory), 0);
  write_file(marker, "1234\n");
  EXPECT_EQ(shared_signin::read_signed_out_at(directory), 1234);
}

TEST_F(SignoutMarkerFiles, FirstAdvanceWritesTheTimeAsDigitsAndALineFeed) {
  // The two clock readings enclose the call, so the value must lie between them. This holds only
  // for a first advance, as an older marker could push the value past the clock.
  const std::int64_t before = shared_signin::now_unix_ms();
  shared_signin::advance_signed_out_at(directory);
  const std::int64_t after = shared_signin::now_unix_ms();
  const std::string text = read_file(marker);
  EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]+\n"))) << text;
  const std::int64_t value = shared_signin::read_signed_out_at(directory);
  EXPECT_GE(value, before);
  EXPECT_LE(value, after);
  // Compares the whole mode, so a single bit for group or others fails it.
  EXPECT_EQ(std::filesystem::status(directory).permissions(), std::filesystem::perms::owner_all);
}

TEST_F(SignoutMarkerFiles, AlwaysGrowsAndLeavesNothingElseBehind) {
  // The second argument makes the new directory take over the permissions of the temporary folder.
  std::filesystem::create_directory(directory, temporary.path());
  // An hour ahead of the clock, so the time alone would make the marker go backwards; the stored
  // value plus one must win, twice in a row.
  const std::int64_t future = shared_signin::now_unix_ms() + 3'600'000;
  write_file(marker, std::to_string(future) + "\n");
  shared_signin::advance_signed_out_at(directory);
  EXPECT_EQ(shared_signin::read_signed_out_at(directory), future + 1);
  shared_signin::advance_signed_out_at(directory);
  EXPECT_EQ(shared_signin::read_signed_out_at(directory), future + 2);

  // Now the clock is the larger of the two, so the result is the time and not -4. The minute of
  // leeway allows for a slow run.
  write_file(marker, "-5\n");
  shared_signin::advance_signed_out_at(directory);
  EXPECT_GE(shared_signin::read_signed_out_at(directory), shared_signin::now_unix_ms() - 60'000);

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"signed-out-at"});
}

TEST_F(SignoutMarkerFiles, ReadsOnlyABoundedMarker) {
  std::filesystem::create_directory(directory, temporary.path());
  // The spaces and the digit together are exactly as long as the limit, and the number is read.
  // One more space makes the text a byte too long, and it counts as 0.
  write_file(marker, std::string(shared_signin::signout_marker_limit - 1, ' ') + "5");
  EXPECT_EQ(shared_signin::read_signed_out_at(directory), 5);
  write_file(marker, std::string(shared_signin::signout_marker_limit, ' ') + "5");
  EXPECT_EQ(shared_signin::read_signed_out_at(directory), 0);
}

TEST_F(SignoutMarkerFiles, NeverFollowsALinkOrReadsAnythingButAFile) {
  std::filesystem::create_directory(directory, temporary.path());
  const auto elsewhere = temporary / "elsewhere";
  // A valid number, so that a read through the link would give 99 and not 0.
  write_file(elsewhere, "99\n");
  std::filesystem::create_symlink(elsewhere, marker);
  EXPECT_EQ(shared_signin::read_signed_out_at(directory), 0);

  // The new marker replaces the link; the file it pointed at stays as it was.
  shared_signin::advance_signed_out_at(directory);
  EXPECT_FALSE(std::filesystem::is_symlink(marker));
  EXPECT_GT(shared_signin::read_signed_out_at(directory), 99);
  EXPECT_EQ(read_file(elsewhere), "99\n");

  std::filesystem::remove(marker);
  // A plain open of a FIFO for reading waits for a writer, and here there is none.
  ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0);
  EXPECT_EQ(shared_signin::read_signed_out_at(directory), 0);  // and does not block
}

}  // namespace
}  // namespace kovel::signin
