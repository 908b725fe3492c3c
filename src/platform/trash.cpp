#include "platform/trash.h"

#include <gio/gio.h>

#include <memory>

namespace kovel::platform {

Result<void> move_to_trash(const std::string& path) {
  const std::unique_ptr<GFile, decltype(&g_object_unref)> file(g_file_new_for_path(path.c_str()), g_object_unref);
  GError* failure = nullptr;
  if (g_file_trash(file.get(), nullptr, &failure)) return {};
  std::string text = failure ? failure->message : "the trash refused " + path;
  g_clear_error(&failure);
  return error(std::move(text));
}

}  // namespace kovel::platform
