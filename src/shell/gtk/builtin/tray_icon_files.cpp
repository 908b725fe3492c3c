/*
 * Names and creates the folder for tray pictures and saves each picture there as a PNG, returning
 * errors with their reason.
 */
#include "shell/gtk/builtin/tray_icon_files.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/base_directories.h"

namespace kovel::shell::builtin {

// TrayIcon's destructor compares its folder with this result, so it has to stay the same during a
// run. Runtime folder /run/user/1000, program "demo" and process 4321 give
// /run/user/1000/demo-tray-4321.
std::string default_tray_icon_folder() {
  const gchar* program = g_get_prgname();
  // Without a runtime folder the cache stands in, as GLib has it.
  const auto folder = platform::base_directory("runtime", "");
  return fmt::format("{}/{}-tray-{}", folder ? *folder : g_get_tmp_dir(), program ? program : "shell", getpid());
}

Result<void> make_icon_folder(const std::string& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return error(fmt::format("cannot make the folder {}: {}", folder, std::strerror(errno)));
  return {};
}

Result<IconFile> write_icon_file(const std::string& folder, GdkPixbuf* picture) {
  static unsigned serial = 0;
  if (auto made = make_icon_folder(folder); !made) return error(made.error());
  // The process id keeps names apart when processes share a folder.
  IconFile file{folder, fmt::format("tray-icon-{}-{}", getpid(), ++serial)};
  GError* failure = nullptr;
  if (!gdk_pixbuf_save(picture, file.path().c_str(), "png", &failure, nullptr)) {
    // Copied first, since clearing the error frees its message.
    std::string reason = failure ? failure->message : "unknown failure";
    g_clear_error(&failure);
    return error(fmt::format("cannot write the icon to {}: {}", file.path(), reason));
  }
  return file;
}

}  // namespace kovel::shell::builtin
