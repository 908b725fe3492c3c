#include "update/self_update.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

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

void delayed_exit(shell::AppHandle app, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  if (app.backend().request_exit(0)) return;
  // No event loop takes the request any more. The shell's only clean-up is
  // its buffered output; ending at once keeps this thread out of the static
  // destructors that the main thread may be running.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace kovel::update
