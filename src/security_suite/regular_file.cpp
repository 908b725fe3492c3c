#include "security_suite/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace kovel::security_suite {
namespace {

using platform::UniqueFd;

// O_NONBLOCK: should a FIFO or a device be put in the file's place after it
// was examined, opening it still waits for nothing.
constexpr int read_flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Whether what was opened is the regular file that was examined.
bool is_examined_file(int descriptor, const struct stat& examined) {
  struct stat held {};
  return ::fstat(descriptor, &held) == 0 && S_ISREG(held.st_mode) && held.st_dev == examined.st_dev &&
         held.st_ino == examined.st_ino;
}

// What the link leads to, held without being opened (O_PATH runs no device's
// open and waits on no FIFO); opened for reading through that hold only when
// it is a regular file on a real file system.
UniqueFd open_through_link(int folder, const char* link, const platform::PseudoFileSystems& pseudo) {
  const UniqueFd target(::openat(folder, link, O_PATH | O_CLOEXEC));
  struct stat seen {};
  if (!target || ::fstat(target.get(), &seen) != 0 || !S_ISREG(seen.st_mode) || pseudo.holds(target.get())) return {};
  UniqueFd file(::open(("/proc/self/fd/" + std::to_string(target.get())).c_str(), read_flags));
  if (!file || !is_examined_file(file.get(), seen)) return {};
  return file;
}

UniqueFd open_at(int folder, const char* name, const platform::PseudoFileSystems& pseudo) {
  struct stat seen {};
  if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (S_ISLNK(seen.st_mode)) return open_through_link(folder, name, pseudo);
  if (!S_ISREG(seen.st_mode)) return {};
  UniqueFd file(::openat(folder, name, read_flags | O_NOFOLLOW));
  if (!file || !is_examined_file(file.get(), seen) || pseudo.holds(file.get())) return {};
  return file;
}

// A name with a NUL in it would open the file named by its first part.
bool holds_nul(const std::string& name) { return name.find('\0') != std::string::npos; }

}  // namespace

UniqueFd open_regular_file(const std::filesystem::path& path, const platform::PseudoFileSystems& pseudo) {
  if (holds_nul(path.native())) return {};
  return open_at(AT_FDCWD, path.c_str(), pseudo);
}

UniqueFd open_regular_file_at(int folder, const std::string& name, const platform::PseudoFileSystems& pseudo) {
  if (holds_nul(name)) return {};
  return open_at(folder, name.c_str(), pseudo);
}

}  // namespace kovel::security_suite
