// The file-name rule of the download slots, and the percentage the update's
// progress carries.
#include "downloads/installer_name.h"

#include <gtest/gtest.h>

#include <string>

#include "downloads/download_slot.h"

namespace kovel::downloads {
namespace {

TEST(InstallerName, KeepsAPlainNameWithAnInstallerEnding) {
  // 124 letters and the 4 of ".exe" make 128, the longest name accepted; the refusals below use
  // 125 letters, which is one too many.
  const std::string name_of_128 = std::string(124, 'a') + ".exe";
  // What follows the last slash or backslash counts. From it, characters other than ASCII letters,
  // digits, dot, hyphen and underscore are dropped, and dots at either end are trimmed:
  // "..a.exe.." becomes "a.exe". The ending is matched in any case but stored as written.
  const std::pair<std::string, std::string> cases[] = {
      {"setup.exe", "setup.exe"},
      {"Setup \xDB\xB1 (x64).EXE", "Setupx64.EXE"},
      {"C:\\temp\\..\\setup.msi", "setup.msi"},
      {"a/b/setup.msi", "setup.msi"},
      {"../../etc/evil.deb", "evil.deb"},
      {"a.exe.", "a.exe"},
      {"..a.exe..", "a.exe"},
      {"Tool-1.2_3.AppImage", "Tool-1.2_3.AppImage"},
      {"tool.appimage", "tool.appimage"},
      {"pkg.DEB", "pkg.DEB"},
      {"x.zip.exe", "x.zip.exe"},
      {"a$b;c|d`e.msi", "abcde.msi"},
      {name_of_128, name_of_128},
  };
  for (const auto& [page_name, stored] : cases) {
    const auto checked = installer_name_check(page_name);
    ASSERT_TRUE(checked) << page_name << ": " << checked.error();
    EXPECT_EQ(*checked, stored) << page_name;
  }
}

TEST(InstallerName, RefusesEmptyLongAndUnknownNames) {
  // A name with nothing left after cleaning, or one too long, is a bad name; one with something
  // left but no known ending is an unsupported kind. Only the last ending counts, so
  // "setup.exe.zip" is refused.
  const std::pair<std::string, std::string> cases[] = {
      {"", "bad installer name"},
      {"...", "bad installer name"},
      {"   ", "bad installer name"},
      {"\xDB\xB1\xDB\xB2", "bad installer name"},
      {"dir/", "bad installer name"},
      {"a.exe\\", "bad installer name"},
      {std::string(125, 'a') + ".exe", "bad installer name"},
      {".exe", "unsupported installer kind"},
      {"setup.zip", "unsupported installer kind"},
      {"setup.exe.zip", "unsupported installer kind"},
      {"setupexe", "unsupported installer kind"},
  };
  for (const auto& [page_name, refusal] : cases) {
    const auto checked = installer_name_check(page_name);
    ASSERT_FALSE(checked) << page_name;
    EXPECT_EQ(checked.error(), refusal) << page_name;
  }
}

TEST(DownloadPercent, RoundsHalvesUpAndCapsAtOneHundred) {
  struct Case {
    std::uint64_t received, total;
    std::int32_t percent;
  };
  // A total of 0 means the size is unknown and gives -1. 1 of 200 is 0.5 and rounds to 1, and 1 of
  // 8 is 12.5 and rounds to 13. The ~0ull rows would overflow 64 bits if simply multiplied by 100.
  const Case cases[] = {
      {0, 0, -1}, {5000, 0, -1}, {0, 200, 0}, {1, 200, 1},  {199, 200, 100}, {200, 200, 100}, {201, 200, 100},
      {1, 3, 33}, {2, 3, 67},    {1, 8, 13},  {1, 1000, 0}, {~0ull, 1, 100}, {1, ~0ull, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(download_percent(c.received, c.total), c.percent) << c.received << "/" << c.total;
}

}  // namespace
}  // namespace kovel::downloads
