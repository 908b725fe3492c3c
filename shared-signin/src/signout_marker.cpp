/*
 * Keeps a millisecond time stamp in a small file that is reached only through an open directory
 * descriptor. Readers need no lock, because the writer fills a temporary file and renames it into
 * place. The writer derives the new value from the old one, so its caller must hold the device
 * lock from that read to the rename.
 */
#include "shared-signin/src/signout_marker.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <string>

#include "platform/private_directory.h"
#include "shared-signin/src/clock.h"
#include "util/unicode_text.h"
#include "util/utf8.h"

namespace kovel::shared_signin {
namespace {

constexpr const char* marker_name = "signed-out-at";

std::int64_t read_marker(int directory) {
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open of a FIFO from waiting for a
  // writer; the fstat check then turns the FIFO away.
  platform::UniqueFd marker(::openat(directory, marker_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!marker) return 0;
  struct stat status {};
  if (::fstat(marker.get(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  // The one spare byte tells a marker of exactly 4096 bytes, which is accepted, from a longer one,
  // which is not.
  std::string text(signout_marker_limit + 1, '\0');
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t got = ::read(marker.get(), text.data() + filled, text.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 0;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > signout_marker_limit) return 0;
  text.resize(filled);
  return parse_signed_out_at(text);
}

bool write_whole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t wrote = ::write(fd, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

}  // namespace

std::int64_t parse_signed_out_at(std::string_view text) {
  if (!utf8::is_valid(text)) return 0;
  text = trim_white_space(text);
  // from_chars takes a "-" but no "+", and one sign at most.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // "+5" gives 5, while "+-5" would pass from_chars as -5 and must be stopped.
    if (text.starts_with('-')) return 0;
  }
  std::int64_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text left over, as in "12x", makes the whole marker 0 rather than 12.
  if (failure != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

std::int64_t read_signed_out_at(const std::filesystem::path& directory) {
  const auto folder = platform::open_private_directory(directory);
  return folder ? read_marker(folder->get()) : 0;
}

void advance_signed_out_at(const std::filesystem::path& directory) {
  const auto folder = platform::make_private_directory(directory);
  if (!folder) return;
  const std::int64_t now = now_unix_ms();
  const std::int64_t old = read_marker(folder->get());
  // With an old value of 1500, a clock at 2000 gives 2000 and a clock set back to 1000 gives 1501,
  // so the value still rises. The largest value stays, as adding 1 would overflow.
  const std::int64_t value = old == std::numeric_limits<std::int64_t>::max() ? old : std::max(now, old + 1);

  // Written beside the marker and renamed over it. The name is this
  // process's own and the lock keeps its threads apart, so a leftover of an
  // earlier process with the same id may simply be overwritten.
  const std::string temporary = fmt::format(".{}.{}", marker_name, ::getpid());
  platform::UniqueFd file(
      ::openat(folder->get(), temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) return;
  const bool written = write_whole(file.get(), fmt::format("{}\n", value));
  file = platform::UniqueFd();
  // After a failure the temporary file is removed and the old marker stays in force.
  if (!written || ::renameat(folder->get(), temporary.c_str(), folder->get(), marker_name) != 0)
    ::unlinkat(folder->get(), temporary.c_str(), 0);
}

}  // namespace kovel::shared_signin
