#include "platform/trash.h"

#include <fmt/format.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace kovel::platform {

namespace {

template <class T>
using Owned = std::unique_ptr<T, decltype(&g_object_unref)>;

Owned<GFile> file_at(const std::string& path) { return {g_file_new_for_path(path.c_str()), g_object_unref}; }

Error failure_text(GError* failure, std::string fallback) {
  std::string text = failure ? failure->message : std::move(fallback);
  g_clear_error(&failure);
  return error(std::move(text));
}

Result<void> move_one_to_trash(const std::string& path) {
  GError* failure = nullptr;
  if (g_file_trash(file_at(path).get(), nullptr, &failure)) return {};
  return failure_text(failure, "the trash refused " + path);
}

}  // namespace

Result<void> move_to_trash(const std::vector<std::string>& paths) {
  for (std::size_t done = 0; done < paths.size(); ++done) {
    Result<void> trashed = move_one_to_trash(paths[done]);
    if (trashed) continue;
    if (done == 0) return trashed;
    return error(
        fmt::format("{}, after {} {} went to the trash", trashed.error(), done, done == 1 ? "entry" : "entries"));
  }
  return {};
}

Result<void> check_trashable(const std::string& path) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) {
    // What the trash itself answers for it.
    const int code = errno;
    const std::unique_ptr<char, decltype(&g_free)> shown(g_filename_display_name(path.c_str()), g_free);
    return error(fmt::format("Error trashing file {}: {}", shown.get(), g_strerror(code)));
  }
  GError* failure = nullptr;
  const Owned<GFileInfo> info(g_file_query_info(file_at(path).get(), G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH,
                                                G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, &failure),
                              g_object_unref);
  if (!info) return failure_text(failure, "cannot look at " + path);
  if (!g_file_info_get_attribute_boolean(info.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH))
    return error("this entry cannot be moved to the trash");
  return {};
}

}  // namespace kovel::platform
