// A stand-in engine installed under a program-files folder of its own,
// which the ProgramFiles or ProgramW6432 variable names while it lives.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/environment.h"
#include "support/temporary_folder.h"

namespace kovel::remote::testing {

class EngineInstall {
 public:
  // program_name: the engine's file name inside "KovelRemoteDesktop".
  explicit EngineInstall(const char* variable = "ProgramFiles", std::string program_name = "KovelRemoteDesktop.exe")
      : variable_({{variable, root_.path().string()}}) {
    if (root_.path().empty()) throw std::runtime_error("mkdtemp failed");
    const std::filesystem::path stand_ins = std::filesystem::path(KOVEL_SOURCE_DIR) / "tests" / "stand-ins";
    const std::filesystem::path folder = root_ / "KovelRemoteDesktop";
    std::filesystem::create_directory(folder);
    std::filesystem::create_symlink(stand_ins / "record.sh", folder / "record.sh");
    engine_ = folder / program_name;
    std::filesystem::create_symlink(stand_ins / "kovelremotedesktop.exe", engine_);
  }

  const std::filesystem::path& engine() const { return engine_; }
  const std::filesystem::path& root() const { return root_.path(); }

 private:
  kovel::testing::TemporaryFolder root_{"program-files-"};
  kovel::testing::ScopedEnvironment variable_;
  std::filesystem::path engine_;
};

}  // namespace kovel::remote::testing
