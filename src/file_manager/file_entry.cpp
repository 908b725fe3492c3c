/*
 * Builds a FileEntry from up to two statx calls, one for the entry itself and, for a link, one for
 * its target. The name, hidden flag and extension come from the path text, not from the `name`
 * used for the system calls. Both JSON forms come from write_entry, so they cannot drift apart.
 */
#include "file_manager/file_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_manager/path_split.h"
#include "file_manager/shown_path.h"
#include "util/unicode_case.h"

namespace kovel::file_manager {
namespace {

constexpr unsigned wanted = STATX_BASIC_STATS | STATX_BTIME;

// A time before 1970 is negative, and a bare cast would turn -1 into 18446744073709551615.
std::uint64_t seconds_since_1970(const struct statx_timestamp& time) {
  return time.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(time.tv_sec);
}

// Asks with the effective user's rights and follows a link. Only a refusal of permission or a
// read-only file system counts; a link whose target is gone fails with ENOENT and is not reported
// as read-only.
bool cannot_be_written(int folder, const char* name) {
  if (::faccessat(folder, name, W_OK, AT_EACCESS) == 0) return false;
  return errno == EACCES || errno == EROFS;
}

}  // namespace

std::optional<FileEntry> read_entry(int folder, const char* name, std::string_view path) {
  struct statx own {};
  // An automount point stays as it is: reading an entry never mounts anything.
  if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, wanted, &own) != 0) return std::nullopt;
  FileEntry entry;
  entry.link = S_ISLNK(own.stx_mode);
  // Starts as the entry's own metadata and stays so for a link whose target cannot be read: such a
  // link is no folder, and its size and times are its own.
  struct statx chosen = own;
  if (entry.link) {
    struct statx target {};
    if (::statx(folder, name, AT_NO_AUTOMOUNT, wanted, &target) == 0) chosen = target;
  }
  // "/" has no final component, so its whole path serves as the name.
  const std::string_view shown_name = final_component(path).value_or(path);
  entry.name = shown_path(shown_name);
  entry.path = shown_path(path);
  entry.dir = S_ISDIR(chosen.stx_mode);
  entry.size = entry.dir ? 0 : chosen.stx_size;
  entry.modified = seconds_since_1970(chosen.stx_mtime);
  // A file system without birth times leaves the STATX_BTIME bit unset in the mask, and stx_btime
  // then means nothing.
  entry.created = (chosen.stx_mask & STATX_BTIME) ? seconds_since_1970(chosen.stx_btime) : 0;
  entry.hidden = shown_name.starts_with('.');
  entry.readonly = cannot_be_written(folder, name);
  if (const auto component = final_component(path)) {
    // "Photo.JPG" gives "jpg"; ".env" has no extension and leaves ext empty.
    if (const auto extension = split_name(*component).extension) entry.ext = lower_case(shown_path(*extension));
  }
  return entry;
}

std::optional<FileEntry> read_entry(std::string_view path) {
  const std::string text(path);
  return read_entry(AT_FDCWD, text.c_str(), path);
}

void write_entry(shell::JsonWriter& out, const FileEntry& entry) {
  out.raw("{");
  out.key("created", true).number(entry.created);
  out.key("dir").boolean(entry.dir);
  out.key("ext").string(entry.ext);
  out.key("hidden").boolean(entry.hidden);
  out.key("link").boolean(entry.link);
  out.key("modified").number(entry.modified);
  out.key("name").string(entry.name);
  out.key("path").string(entry.path);
  out.key("readonly").boolean(entry.readonly);
  out.key("size").number(entry.size);
  out.raw("}");
}

// Parses the text write_entry produced rather than building the object a second time.
nlohmann::json entry_json(const FileEntry& entry) {
  shell::JsonWriter out;
  write_entry(out, entry);
  const nlohmann::json written = out.take();
  const std::vector<std::uint8_t>& text = *shell::written_text(written);
  return nlohmann::json::parse(text.begin(), text.end());
}

void write_entries(shell::JsonWriter& out, const std::vector<FileEntry>& entries) {
  out.raw("[");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out.raw(",");
    write_entry(out, entries[i]);
  }
  out.raw("]");
}

}  // namespace kovel::file_manager
