// The files of tray icons' pictures. AppIndicator takes an icon by name,
// looked up in a folder, so every picture a tray icon shows is written
// there as a PNG file under a name of its own.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "util/result.h"

namespace kovel::shell::builtin {

// A folder of this process under the user's runtime folder (XDG_RUNTIME_DIR).
std::string default_tray_icon_folder();

// Makes the folder, private to the user, unless it is there.
Result<void> make_icon_folder(const std::string& folder);

struct IconFile {
  std::string folder;
  std::string name;  // without ".png": the icon name AppIndicator asks for

  std::string path() const { return folder + "/" + name + ".png"; }
};

// Each call writes a file of a new name, so that the tray shows the new picture.
Result<IconFile> write_icon_file(const std::string& folder, GdkPixbuf* picture);

}  // namespace kovel::shell::builtin
