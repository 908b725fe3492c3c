/*
 * Checks that an error's text is the system message followed by its number, even for a number
 * without an errno name.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "util/os_error.h"

namespace kovel {
namespace {

TEST(OsError, CarriesTheSystemMessageAndTheCode) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_TRUE(os_error_text(99999).ends_with(" (os error 99999)"));
}

}  // namespace
}  // namespace kovel
