#include "security_suite/quarantine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include <fmt/format.h>

#include "config/build_settings.h"
#include "platform/private_directory.h"
#include "platform/pseudo_file_systems.h"
#include "platform/unique_fd.h"
#include "security_suite/regular_file.h"
#include "util/os_error.h"
#include "util/utf8.h"

namespace kovel::security_suite {
namespace {

namespace fs = std::filesystem;
using platform::UniqueFd;

constexpr std::string_view cannot_read = "cannot read file";

struct TemporaryFile {
  UniqueFd fd;
  std::string name;
};

// A new file of ours in the folder, under a name nobody else made.
Result<TemporaryFile> create_temporary(int folder, std::string_view base, mode_t mode) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = fmt::format(".{}.{:016x}.part", base.substr(0, 200), random());
    UniqueFd fd(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd) return TemporaryFile{std::move(fd), std::move(name)};
    if (errno != EEXIST) return os_failure(errno);
  }
  return error("no free temporary name");
}

// The mode of a new file: exactly the one given, or that one less the umask.
struct FileMode {
  mode_t bits;
  bool exact;
};

// Writes the bytes to a temporary file in folder and renames it to name.
Result<void> replace_in(int folder, const std::string& name, const KeptBytes& bytes, FileMode mode) {
  auto temporary = create_temporary(folder, name, mode.bits);
  if (!temporary) return error(temporary.error());
  Result<void> written = bytes.copy_to(temporary->fd.get());
  if (written && mode.exact && ::fchmod(temporary->fd.get(), mode.bits) != 0) written = os_failure(errno);
  if (written && ::renameat(folder, temporary->name.c_str(), folder, name.c_str()) != 0) written = os_failure(errno);
  if (!written) ::unlinkat(folder, temporary->name.c_str(), 0);
  return written;
}

// A file of ours without a name in folder: made so (O_TMPFILE), or, on a
// file system that cannot, given a name nobody else made and unlinked at once.
Result<UniqueFd> unnamed_file_in(int folder) {
  UniqueFd file(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (file) return file;
  if (errno != EOPNOTSUPP && errno != EISDIR) return os_failure(errno);
  auto named = create_temporary(folder, "kept", 0600);
  if (!named) return error(named.error());
  if (::unlinkat(folder, named->name.c_str(), 0) != 0) return os_failure(errno);
  return std::move(named->fd);
}

}  // namespace

std::string quarantine_name(std::string_view path) {
  for (;;) {
    if (path.ends_with("/")) {
      path.remove_suffix(1);
    } else if (path.ends_with("/.")) {
      path.remove_suffix(2);
    } else {
      break;
    }
  }
  const std::size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == "." || last == ".." || !utf8::is_valid(last) || last.find('\0') != std::string_view::npos)
    return "file";
  return std::string(last);
}

Result<KeptBytes> read_quarantined(const fs::path& path, KeptStore& store) {
  const UniqueFd source = open_regular_file(path, platform::PseudoFileSystems());
  if (!source) return error(std::string(cannot_read));
  auto kept = store.keep(source.get());
  if (!kept) return error(std::string(cannot_read));
  return kept;
}

// Where there is no quarantine folder to be had, the temporary folder holds
// the file, as private there without a name.
Result<UniqueFd> new_kept_file() {
  if (const auto folder = quarantine_folder()) {
    if (const auto opened = platform::make_private_directory(*folder)) {
      if (auto file = unnamed_file_in(opened->get())) return file;
    }
  }
  const UniqueFd temporary(::open(platform::temporary_folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!temporary) return os_failure(errno);
  return unnamed_file_in(temporary.get());
}

Result<fs::path> quarantine_folder() {
  fs::path data;
  if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home == '/') {
    data = home;
  } else if (const char* user = std::getenv("HOME"); user && *user == '/') {
    data = fs::path(user) / ".local" / "share";
  } else {
    return error("no data folder: neither XDG_DATA_HOME nor HOME is an absolute path");
  }
  return data / std::string(config::identifier) / "quarantine";
}

Result<void> keep_copy(std::string_view name, const KeptBytes& bytes) {
  const auto folder = quarantine_folder();
  if (!folder) return error(folder.error());
  const auto opened = platform::make_private_directory(*folder);
  if (!opened) return error(opened.error());
  return replace_in(opened->get(), std::string(name), bytes, FileMode{0600, true});
}

Result<void> write_back(const fs::path& original, const KeptBytes& bytes) {
  if (original.native().find('\0') != std::string::npos) return error("the original path holds a NUL");
  const fs::path name = original.filename();
  if (name.empty() || name == "." || name == "..") return error("the original path names no file");
  const fs::path parent = original.parent_path();
  const UniqueFd folder(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return os_failure(errno);

  // A file that is there keeps its permissions; a new one gets those a plain
  // create would give it.
  FileMode mode{0666, false};
  struct stat seen {};
  if (::fstatat(folder.get(), name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(seen.st_mode)) return error("the original path is no regular file");
    mode = {static_cast<mode_t>(seen.st_mode & 0777), true};
  } else if (errno != ENOENT) {
    return os_failure(errno);
  }
  return replace_in(folder.get(), name.string(), bytes, mode);
}

}  // namespace kovel::security_suite
