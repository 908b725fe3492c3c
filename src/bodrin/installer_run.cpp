#include "bodrin/installer_run.h"

#include <cstdint>
#include <system_error>

#include "downloads/installer_name.h"
#include "platform/process.h"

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
  const auto finished = platform::run_and_wait(store_installer_argv(installer), platform::Output::inherit);
  if (!finished) return error(finished.error());
  std::error_code ignored;
  std::filesystem::remove(installer, ignored);
  return nlohmann::json{{"exit", static_cast<std::int32_t>(finished->exit_code)}};
}

}  // namespace kovel::bodrin
