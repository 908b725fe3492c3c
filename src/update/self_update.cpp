#include "update/self_update.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>

#include "downloads/installer_name.h"
#include "platform/process.h"
#include "util/os_error.h"

namespace kovel::update {

std::vector<std::string> installer_argv(const std::filesystem::path& installer) {
  const std::string name = installer.filename().string();
  if (downloads::has_ending(name, ".exe") || downloads::has_ending(name, ".msi"))
    return {"cmd", "/C", "start", "", installer.string(), "/S", "/UPDATE", "/R"};
  if (downloads::has_ending(name, ".appimage")) return {installer.string()};
  return {"xdg-open", installer.string()};
}

Result<void> start_installer(const std::filesystem::path& installer) {
  const auto failed = [](std::string_view reason) {
    return error(fmt::format("Failed to start installer: {}", reason));
  };
  // Downloads are written without the executable bit; only the file that is
  // started right now as a program gets it, for its owner alone.
  if (downloads::has_ending(installer.filename().string(), ".appimage") && ::chmod(installer.c_str(), 0700) != 0)
    return failed(os_error_text(errno));
  if (auto started = platform::start_detached(installer_argv(installer), platform::Output::discard); !started)
    return failed(started.error());
  return {};
}

void exit_after(shell::Backend& backend, std::chrono::milliseconds delay) {
  // The backend keeps its timers, so it outlives this one; a loop that ends
  // first has ended the program anyway.
  backend.run_after(delay, [&backend] { static_cast<void>(backend.request_exit(0)); });
}

}  // namespace kovel::update
