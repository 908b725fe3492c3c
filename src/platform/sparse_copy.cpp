#include "platform/sparse_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>

#include "util/os_error.h"

namespace kovel::platform {
namespace {

// Small, so that copying a file of any size adds little to resident memory.
constexpr std::size_t block_size = std::size_t{64} * 1024;

Result<void> write_all_at(int to, const char* bytes, std::size_t count, off_t at) {
  while (count > 0) {
    const ssize_t wrote = ::pwrite(to, bytes, count, at);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    bytes += wrote;
    count -= static_cast<std::size_t>(wrote);
    at += wrote;
  }
  return {};
}

}  // namespace

Result<std::uint64_t> copy_span_keeping_holes(int from, off_t start, std::uint64_t length, int to, off_t to_start) {
  const off_t end = length > std::uint64_t(std::numeric_limits<off_t>::max() - start)
                        ? std::numeric_limits<off_t>::max()
                        : start + static_cast<off_t>(length);
  const auto block = std::make_unique_for_overwrite<char[]>(block_size);
  off_t at = start;
  bool shrank = false;
  while (!shrank && at < end) {
    // A file system that knows no holes answers all of the file as data.
    const off_t data = ::lseek(from, at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // nothing but a hole up to the end
      return os_failure(errno);
    }
    if (data >= end) break;
    const off_t hole = ::lseek(from, data, SEEK_HOLE);
    if (hole < 0) return os_failure(errno);
    for (at = data; at < std::min(hole, end);) {
      const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(std::min(hole, end) - at, block_size));
      const ssize_t got = ::pread(from, block.get(), wanted, at);
      if (got < 0) {
        if (errno == EINTR) continue;
        return os_failure(errno);
      }
      if (got == 0) {
        shrank = true;
        break;
      }
      if (auto written = write_all_at(to, block.get(), static_cast<std::size_t>(got), to_start + (at - start));
          !written)
        return error(written.error());
      at += got;
    }
  }
  struct stat seen {};
  if (::fstat(from, &seen) != 0) return os_failure(errno);
  // A hole at the end is no run of data: the size says where the file ends.
  const off_t covered = shrank ? at : std::min(end, std::max(at, seen.st_size));
  return static_cast<std::uint64_t>(covered - start);
}

Result<std::uint64_t> copy_keeping_holes(int from, int to) {
  auto copied = copy_span_keeping_holes(from, 0, std::numeric_limits<std::uint64_t>::max(), to, 0);
  if (!copied) return copied;
  if (::ftruncate(to, static_cast<off_t>(*copied)) != 0) return os_failure(errno);
  return copied;
}

}  // namespace kovel::platform
