// The Windows path rules that the installed programs' data is read with,
// and the folder rule that holds a launch to the installed locations.
#include <gtest/gtest.h>

#include "bodrin/launch_folders.h"
#include "bodrin/windows_path.h"

namespace kovel::bodrin {
namespace {

TEST(WindowsPath, TheParentIsThePathWithoutItsLastName) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"C:\\Apps\\Tool\\tool.exe", "C:\\Apps\\Tool"},
      {"C:/Apps/Tool/tool.exe", "C:/Apps/Tool"},
      {"C:\\Apps\\Tool\\", "C:\\Apps"},
      {"C:\\Apps\\Tool\\\\", "C:\\Apps"},
      {"C:\\Apps\\Tool\\.", "C:\\Apps"},
      {"C:\\Apps\\.\\Tool", "C:\\Apps"},
      {"C:\\Apps\\..", "C:\\Apps"},  // names are not resolved: the parent of ".." is what leads to it
      {"C:\\Apps", "C:\\"},
      {"C:\\", std::nullopt},
      {"C:", std::nullopt},
      {"c:tool.exe", "c:"},
      {"\\Apps\\tool.exe", "\\Apps"},
      {"\\tool.exe", "\\"},
      {"\\", std::nullopt},
      {"tool.exe", ""},
      {"Tool\\tool.exe", "Tool"},
      {"", std::nullopt},
      {"\\\\server\\share\\Tool\\tool.exe", "\\\\server\\share\\Tool"},
      {"\\\\server\\share\\tool.exe", "\\\\server\\share\\"},
      {"\\\\server\\share", std::nullopt},
      {"\\\\?\\C:\\Apps\\tool.exe", "\\\\?\\C:\\Apps"},
      {"\\\\?\\C:\\", std::nullopt},
      {"\\\\?\\UNC\\server\\share\\tool.exe", "\\\\?\\UNC\\server\\share\\"},
      {"\\\\?\\Unc\\server\\share\\tool.exe", "\\\\?\\Unc\\server\\share\\"},
      {"/opt/Kovel/tool", "/opt/Kovel"},
      {"C:\\Program Files\\کوول\\برنامه.exe", "C:\\Program Files\\کوول"},
  };
  for (const auto& [path, parent] : cases) EXPECT_EQ(windows_path::parent(path), parent) << path;
}

TEST(WindowsPath, InsideMeansAtOrBelowTheFolderOnceDotsAreApplied) {
  struct Case {
    std::string_view path;
    std::string_view folder;
    bool inside;
  };
  const Case cases[] = {
      {"C:\\Apps\\Tool\\tool.exe", "C:\\Apps\\Tool", true},
      {"C:\\Apps\\Tool", "C:\\Apps\\Tool", true},
      {"C:\\Apps\\Tool\\bin\\x.exe", "C:\\Apps\\Tool\\", true},
      {"c:/apps/TOOL/tool.exe", "C:\\Apps\\Tool", true},
      {"C:\\Program Files\\KOVEL\\x.exe", "c:\\program files\\kovel", true},
      {"C:\\Apps\\Tool\\.\\x.exe", "C:\\Apps\\.\\Tool", true},
      {"C:\\Apps\\Other\\..\\Tool\\x.exe", "C:\\Apps\\Tool", true},
      {"C:\\Apps\\Toolbox\\x.exe", "C:\\Apps\\Tool", false},
      {"C:\\Apps\\Tool.exe", "C:\\Apps\\Tool", false},
      {"C:\\Apps", "C:\\Apps\\Tool", false},
      {"C:\\Apps\\Tool\\..\\..\\Windows\\x.exe", "C:\\Apps\\Tool", false},
      {"C:\\Apps\\Tool\\..", "C:\\Apps\\Tool", false},
      {"C:\\..\\..\\Apps\\Tool\\x.exe", "C:\\Apps\\Tool", true},  // ".." stops at the root
      {"D:\\Apps\\Tool\\x.exe", "C:\\Apps\\Tool", false},
      {"\\Apps\\Tool\\x.exe", "C:\\Apps\\Tool", false},
      {"C:Apps\\Tool\\x.exe", "C:Apps\\Tool", false},  // relative to the drive's current folder
      {"Apps\\Tool\\x.exe", "Apps\\Tool", false},
      {"C:\\Apps\\Tool\\x.exe", "", false},
      {"C:\\Apps\\Tool\\x.exe", "   ", false},
      {"C:\\x.exe", "C:\\", true},
      {"\\\\server\\share\\Tool\\x.exe", "\\\\SERVER\\Share", true},
      {"\\\\server\\other\\x.exe", "\\\\server\\share", false},
      {"//server/share/Tool/x.exe", "\\\\server\\share\\Tool", true},
      {"/opt/Kovel/tool.exe", "/opt/Kovel", true},
      {"/opt/Kovelx/tool.exe", "/opt/Kovel", false},
      {"C:\\Program Files\\کوول\\x.exe", "C:\\Program Files\\کوول", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(windows_path::is_inside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(LaunchFolders, AdmitAProgramInsideAListedLocationAndOutsideTheDownloads) {
  const std::vector<std::string> locations = {"C:\\Program Files\\Kovel Chat", "", "Relative\\Kovel",
                                              "C:\\Users\\u\\AppData\\Local\\Temp\\kovel-0"};
  const std::string_view downloads = "C:\\Users\\u\\AppData\\Local\\Temp\\kovel-0";
  const std::pair<std::string_view, bool> cases[] = {
      {"C:\\Program Files\\Kovel Chat\\chat.exe", true},
      {"C:\\PROGRAM FILES\\kovel chat\\bin\\chat.exe", true},
      {"C:\\Program Files\\Kovel Chat\\..\\Kovel Other\\x.exe", false},
      {"C:\\Program Files\\Kovel Chatter\\x.exe", false},
      {"Relative\\Kovel\\x.exe", false},
      // Listed or not, nothing runs from the download folders.
      {"C:\\Users\\u\\AppData\\Local\\Temp\\kovel-0\\kovel-bodrin\\setup.exe", false},
      {"c:/users/u/appdata/local/temp/KOVEL-0/kovel-update/setup.exe", false},
  };
  for (const auto& [program, admitted] : cases)
    EXPECT_EQ(launch_folder_admits(program, locations, downloads), admitted) << program;
  EXPECT_FALSE(launch_folder_admits("C:\\Program Files\\Kovel Chat\\chat.exe", {}, downloads));
}

}  // namespace
}  // namespace kovel::bodrin
