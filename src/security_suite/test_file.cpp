#include "security_suite/test_file.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "platform/unique_fd.h"
#include "security_suite/regular_file.h"

namespace kovel::security_suite {
namespace {

// Each byte of the string masked with a key that moves by 7 per position.
constexpr std::array<unsigned char, 68> masked = {
    0xfd, 0x99, 0xfc, 0x9b, 0x91, 0xed, 0x8f, 0x97, 0x8d, 0xbf, 0xdf, 0xae, 0xa9, 0x5a, 0x5f, 0x3b, 0x21,
    0x34, 0x73, 0x74, 0x18, 0x0f, 0x7c, 0x05, 0x64, 0x63, 0x26, 0x46, 0x2c, 0x39, 0x34, 0x3f, 0xd7, 0xa1,
    0xc0, 0xce, 0xe0, 0xe6, 0xeb, 0xf7, 0xef, 0x80, 0xe6, 0x93, 0x97, 0xb4, 0xae, 0xb8, 0xbc, 0xae, 0x56,
    0x59, 0x3c, 0x4c, 0x5a, 0x75, 0x79, 0x19, 0x7d, 0x0b, 0x05, 0x15, 0x76, 0x7a, 0x2d, 0x47, 0x3b, 0x50,
};
// Read at run time, so that the compiler cannot decode the string into the program.
volatile unsigned mask_start = 0xa5;
constexpr unsigned mask_step = 7;

constexpr std::size_t chunk_size = std::size_t{256} * 1024;
constexpr off_t file_end = std::numeric_limits<off_t>::max();

// The next run of data at or after at, as [begin, end); nothing past the
// last one. A file system that cannot tell its holes has all data.
struct Run {
  off_t begin;
  off_t end;
};
std::optional<Run> next_run(int fd, off_t at) {
  const off_t data = ::lseek(fd, at, SEEK_DATA);
  if (data < 0) {
    if (errno == ENXIO) return std::nullopt;
    return Run{at, file_end};
  }
  const off_t hole = ::lseek(fd, data, SEEK_HOLE);
  return Run{data, hole < 0 ? file_end : hole};
}

// Reads up to wanted bytes at offset at into buffer after the kept bytes;
// false on a read error.
bool read_more(int fd, off_t at, std::size_t wanted, std::string& buffer, std::size_t kept, std::size_t& filled) {
  for (;;) {
    const ssize_t got = ::pread(fd, buffer.data() + kept, wanted, at);
    if (got >= 0) {
      filled = kept + static_cast<std::size_t>(got);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

}  // namespace

std::string_view test_string() {
  static const std::string text = [] {
    std::string decoded(masked.size(), '\0');
    const unsigned start = mask_start;
    for (std::size_t i = 0; i < masked.size(); ++i)
      decoded[i] = static_cast<char>(masked[i] ^ ((start + mask_step * i) & 0xff));
    return decoded;
  }();
  return text;
}

// Invalid UTF-8 never turns into ASCII when it is replaced, so the file's
// text holds the ASCII test string exactly when its bytes do: the bytes are
// searched as they are. A hole reads as zeros and the string holds none, so
// no match reaches into a hole: the runs of data are searched one by one.
std::optional<std::string_view> test_open_file(int file) {
  const std::string_view needle = test_string();
  const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
  // A chunk keeps the last bytes of the one before, so that a string across
  // a chunk edge is found.
  const std::size_t overlap = needle.size() - 1;
  thread_local std::string buffer;
  try {
    buffer.resize(overlap + chunk_size);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  for (off_t at = 0;;) {
    const std::optional<Run> run = next_run(file, at);
    if (!run) return std::nullopt;
    std::size_t kept = 0;
    for (at = run->begin; at < run->end;) {
      const auto wanted = static_cast<std::size_t>(std::min<off_t>(run->end - at, chunk_size));
      std::size_t filled = 0;
      if (!read_more(file, at, wanted, buffer, kept, filled)) return std::nullopt;
      if (filled == kept) return std::nullopt;  // the end, sooner than the holes said
      at += static_cast<off_t>(filled - kept);
      const auto begin = buffer.begin();
      const auto end = begin + static_cast<std::ptrdiff_t>(filled);
      if (std::search(begin, end, searcher) != end) return signature_name;
      kept = std::min(overlap, filled);
      std::memmove(buffer.data(), buffer.data() + filled - kept, kept);
    }
  }
}

std::optional<std::string_view> eicar_test(const std::filesystem::path& path,
                                           const platform::PseudoFileSystems& pseudo) {
  const platform::UniqueFd file = open_regular_file(path, pseudo);
  if (!file) return std::nullopt;
  return test_open_file(file.get());
}

std::optional<std::string_view> eicar_test(const std::filesystem::path& path) {
  return eicar_test(path, platform::PseudoFileSystems());
}

}  // namespace kovel::security_suite
