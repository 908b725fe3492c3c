// Outside programs for tests: a scratch directory put on PATH, holding small
// scripts written by a test or linked from tests/stand-ins, and the argv
// records that the stand-ins leave in the file KOVEL_STAND_IN_LOG names.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/environment.h"
#include "support/temporary_folder.h"

namespace kovel::testing {

// One run of a stand-in: argv[0] is the program's name, then its arguments.
using Argv = std::vector<std::string>;

class ProgramDirectory {
 public:
  enum class Search {
    first,  // the directory, then the PATH the test started with
    only,   // the directory alone: no program of the machine is found
  };

  explicit ProgramDirectory(Search search = Search::first)
      : directory_(folder_.path()),
        environment_(
            {{"PATH", search == Search::only ? directory_.string() : directory_.string() + ":" + machine_path()},
             {"KOVEL_STAND_IN_LOG", log_path().string()}}) {
    if (directory_.empty()) throw std::runtime_error("mkdtemp failed");
  }

  const std::filesystem::path& path() const { return directory_; }
  std::filesystem::path log_path() const { return directory_ / "argv.log"; }

  // A file named name holding text; executable unless asked otherwise.
  std::filesystem::path write(std::string_view name, std::string_view text, bool executable = true) const {
    const std::filesystem::path file = directory_ / name;
    std::ofstream(file, std::ios::binary) << text;
    using std::filesystem::perms;
    std::filesystem::permissions(file, executable ? perms::owner_all : perms::owner_read | perms::owner_write);
    return file;
  }

  // Puts the stand-in of that name from tests/stand-ins on the path.
  void add_stand_in(std::string_view name) const {
    const std::filesystem::path stand_ins = std::filesystem::path(KOVEL_SOURCE_DIR) / "tests" / "stand-ins";
    if (!std::filesystem::exists(directory_ / "record.sh"))
      std::filesystem::create_symlink(stand_ins / "record.sh", directory_ / "record.sh");
    std::filesystem::create_symlink(stand_ins / name, directory_ / name);
  }

  void remove(std::string_view name) const { std::filesystem::remove(directory_ / name); }

  // Every complete record in the log so far.
  std::vector<Argv> runs() const {
    std::ifstream log(log_path(), std::ios::binary);
    std::vector<Argv> runs;
    Argv current;
    for (std::string line; std::getline(log, line);) {
      if (line.starts_with("> "))
        current = {line.substr(2)};
      else if (line == "<")
        runs.push_back(std::move(current));
      else if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
        current.push_back(line.substr(1, line.size() - 2));
    }
    return runs;
  }

  // The runs once there are at least count of them, or those there are when
  // the time is up: detached programs record on their own time.
  std::vector<Argv> runs_once(std::size_t count, std::chrono::milliseconds patience = std::chrono::seconds(5)) const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      std::vector<Argv> found = runs();
      if (found.size() >= count || std::chrono::steady_clock::now() > deadline) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void clear_log() const { std::filesystem::remove(log_path()); }

 private:
  static std::string machine_path() {
    const char* path = std::getenv("PATH");
    return path ? path : "";
  }

  TemporaryFolder folder_{"kovel-programs-"};
  const std::filesystem::path directory_;
  ScopedEnvironment environment_;
};

}  // namespace kovel::testing
