#include "bodrin/installer_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "downloads/installer_name.h"
#include "platform/process.h"
#include "platform/unique_fd.h"

namespace kovel::bodrin {

std::vector<std::string> store_installer_argv(const std::filesystem::path& installer) {
  std::vector<std::string> argv{"cmd", "/C", "start", "", "/wait"};
  if (downloads::has_ending(installer.string(), ".msi"))
    argv.insert(argv.end(), {"msiexec", "/i", installer.string(), "/qn"});
  else
    argv.insert(argv.end(), {installer.string(), "/S"});
  return argv;
}

Result<nlohmann::json> run_installer_task(const std::filesystem::path& installer) {
  // While the installer runs, a new download may take the same name; only
  // the file that was run is removed afterwards. It is held open meanwhile,
  // so that its inode number cannot pass to the new file.
  const platform::UniqueFd held(::open(installer.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat before {};
  const bool identified = held && ::fstat(held.get(), &before) == 0;
  const auto finished = platform::run_and_wait(store_installer_argv(installer), platform::Output::inherit);
  if (!finished) return error(finished.error());
  struct stat after {};
  if (identified && ::stat(installer.c_str(), &after) == 0 && after.st_dev == before.st_dev &&
      after.st_ino == before.st_ino)
    ::unlink(installer.c_str());
  return nlohmann::json{{"exit", static_cast<std::int32_t>(finished->exit_code)}};
}

}  // namespace kovel::bodrin
