/*
 * Opens the path once, then answers from that one descriptor along one of two routes. A name whose
 * extension is in the media table is read whole and encoded; other regular files are read only at
 * their beginning and tested for a NUL byte. Both routes ask read_up_to for one byte more than
 * their limit, so that getting the extra byte tells that the file goes on past it.
 */
#include "file_manager/preview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "file_manager/path_split.h"
#include "platform/unique_fd.h"
#include "util/base64.h"
#include "util/os_error.h"
#include "util/unicode_case.h"
#include "util/utf8.h"

namespace kovel::file_manager {
namespace {

using nlohmann::json;

struct MediaType {
  std::string_view extension;
  std::string_view mime;
};

constexpr MediaType media_types[] = {
    {"png", "image/png"},   {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},   {"gif", "image/gif"},
    {"webp", "image/webp"}, {"bmp", "image/bmp"},       {"svg", "image/svg+xml"}, {"ico", "image/x-icon"},
    {"avif", "image/avif"}, {"pdf", "application/pdf"}, {"mp3", "audio/mpeg"},    {"ogg", "audio/ogg"},
    {"wav", "audio/wav"},   {"mp4", "video/mp4"},       {"webm", "video/webm"},
};

// Up to max bytes, read on until the end or the limit: a read may come back
// short, and files under /proc say they hold nothing. The size the file
// claims only decides how much room to make first.
Result<std::string> read_up_to(int fd, std::size_t max, std::uint64_t claimed_size) {
  constexpr std::size_t least_room = std::size_t{64} * 1024;
  // A claimed size of 100000 makes room for 100001 bytes: the spare one lets the closing read find
  // the end without growing the buffer. A claim of 0 still gets 65536.
  std::string bytes(
      static_cast<std::size_t>(std::min<std::uint64_t>(max, std::max<std::uint64_t>(claimed_size + 1, least_room))),
      '\0');
  std::size_t filled = 0;
  while (filled < max) {
    // Below max a full buffer can always grow, so read is never asked for zero bytes, whose answer
    // of 0 would look like the end of the file.
    if (filled == bytes.size()) bytes.resize(std::min(max, bytes.size() * 2));
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return os_failure(errno);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // Cuts off the unused zero filling, which text_or_binary would take for NUL bytes of the file.
  bytes.resize(filled);
  return bytes;
}

json text_or_binary(std::string bytes) {
  const bool truncated = bytes.size() > text_preview_limit;
  if (truncated) bytes.resize(text_preview_limit);
  const std::size_t window = std::min(bytes.size(), binary_test_window);
  // A NUL past the window goes unnoticed, and an empty file has none, so it counts as text.
  if (std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(window), '\0') !=
      bytes.begin() + static_cast<std::ptrdiff_t>(window))
    return {{"kind", "binary"}};
  // Cutting at the limit can split a character, and JSON text has to be UTF-8.
  return {{"kind", "text"}, {"text", utf8::replace_invalid(bytes)}, {"truncated", truncated}};
}

}  // namespace

// Matches exactly, so callers lower the case first.
std::optional<std::string_view> media_type(std::string_view extension) {
  const auto* found = std::find_if(std::begin(media_types), std::end(media_types),
                                   [&](const MediaType& type) { return type.extension == extension; });
  if (found == std::end(media_types)) return std::nullopt;
  return found->mime;
}

Result<json> preview(std::string_view path) {
  const std::string text(path);
  // Opened once, never waiting on a FIFO's writer nor taking a terminal.
  const platform::UniqueFd fd(::open(text.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return os_failure(errno);
  struct stat metadata {};
  if (::fstat(fd.get(), &metadata) != 0) return os_failure(errno);
  if (S_ISDIR(metadata.st_mode)) return os_failure(EISDIR);
  // A FIFO, a device or a socket holds no file to show; reading one could block or never end.
  if (!S_ISREG(metadata.st_mode)) return json{{"kind", "binary"}};

  std::optional<std::string_view> mime;
  if (const auto component = final_component(path))
    if (const auto extension = split_name(*component).extension) mime = media_type(lower_case(*extension));
  if (mime) {
    // Spares reading a file already known to be too big; the size is judged again after the read,
    // as the file may have grown since fstat.
    if (static_cast<std::uint64_t>(metadata.st_size) > media_size_limit) return json{{"kind", "big"}};
    Result<std::string> bytes =
        read_up_to(fd.get(), media_size_limit + 1, static_cast<std::uint64_t>(metadata.st_size));
    if (!bytes) return error(bytes.error());
    if (bytes->size() > media_size_limit) return json{{"kind", "big"}};
    return json{{"kind", "media"}, {"mime", std::string(*mime)}, {"data", base64::encode(*bytes)}};
  }
  Result<std::string> bytes =
      read_up_to(fd.get(), text_preview_limit + 1, static_cast<std::uint64_t>(metadata.st_size));
  if (!bytes) return error(bytes.error());
  return text_or_binary(std::move(*bytes));
}

}  // namespace kovel::file_manager
