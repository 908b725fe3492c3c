// A stand-in engine installed under a program-files folder of its own,
// which the ProgramFiles or ProgramW6432 variable names while it lives.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace kovel::remote::testing {

class EngineInstall {
 public:
  // program_name: the engine's file name inside "KovelRemoteDesktop".
  explicit EngineInstall(const char* variable = "ProgramFiles", std::string program_name = "KovelRemoteDesktop.exe")
      : variable_(variable) {
    std::string pattern = (std::filesystem::temp_directory_path() / "program-files-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    const std::filesystem::path stand_ins = std::filesystem::path(KOVEL_SOURCE_DIR) / "tests" / "stand-ins";
    const std::filesystem::path folder = root_ / "KovelRemoteDesktop";
    std::filesystem::create_directory(folder);
    std::filesystem::create_symlink(stand_ins / "record.sh", folder / "record.sh");
    engine_ = folder / program_name;
    std::filesystem::create_symlink(stand_ins / "kovelremotedesktop.exe", engine_);
    if (const char* saved = std::getenv(variable)) saved_ = saved;
    setenv(variable, root_.c_str(), 1);
  }
  ~EngineInstall() {
    if (saved_)
      setenv(variable_, saved_->c_str(), 1);
    else
      unsetenv(variable_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  EngineInstall(const EngineInstall&) = delete;
  EngineInstall& operator=(const EngineInstall&) = delete;

  const std::filesystem::path& engine() const { return engine_; }
  const std::filesystem::path& root() const { return root_; }

 private:
  const char* variable_;
  std::optional<std::string> saved_;
  std::filesystem::path root_;
  std::filesystem::path engine_;
};

}  // namespace kovel::remote::testing
