// Peak resident memory of a tree scan, a download check and a quarantine
// (with its copy and a restore) of a 2 GiB sparse file, each in a child process of its own beside the child's
// peak before it: security_memory_bench OUT.json
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "security_suite/quarantine.h"
#include "security_suite/scan.h"
#include "security_suite/test_file.h"
#include "support/temporary_folder.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;
namespace suite = kovel::security_suite;

constexpr off_t sparse_size = off_t{2} << 30;

// VmHWM: the highest resident size so far, in MiB.
double peak_mib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Runs the operation in a child and answers its peak before and after it.
template <class Operation>
json measure(Operation operation) {
  int ends[2];
  if (::pipe(ends) != 0) return nullptr;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    const double before = peak_mib();
    const bool done = operation();
    const std::string figures = json{{"before_mib", before}, {"peak_mib", peak_mib()}, {"ok", done}}.dump();
    (void)!::write(ends[1], figures.data(), figures.size());
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string figures;
  char buffer[256];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) figures.append(buffer, got);
  ::close(ends[0]);
  ::waitpid(child, nullptr, 0);
  return figures.empty() ? json(nullptr) : json::parse(figures);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: security_memory_bench OUT.json\n";
    return 2;
  }
  const kovel::testing::TemporaryFolder folder("kovel-bench-memory-");
  const fs::path sparse = folder.path() / "files" / "sparse.img";
  fs::create_directories(sparse.parent_path());
  const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::ftruncate(fd, sparse_size) != 0) return 1;
  ::close(fd);
  setenv("XDG_DATA_HOME", (folder.path() / "data").c_str(), 1);

  const json figures = {
      {"scan", measure([&] {
         suite::ScanTally tally;
         suite::scan_tree(sparse.parent_path(), tally);
         return tally.scanned == 1;
       })},
      {"download_check", measure([&] { return !suite::eicar_test(sparse); })},
      // The bytes read, their copy in the quarantine folder and their way back.
      {"quarantine", measure([&] {
         const auto content = suite::read_quarantined(sparse);
         return content && suite::keep_copy("sparse.img", *content) &&
                suite::write_back(folder.path() / "restored.img", *content);
       })},
  };
  std::ofstream(argv[1]) << figures.dump(2) << '\n';
  return 0;
}
