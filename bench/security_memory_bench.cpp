// Peak resident memory of a tree scan, a download check and a quarantine
// (with its copy and a restore) of a 2 GiB sparse file that holds 32 MiB of
// data, each in a child process of its own, beside the child's peak after
// the same operation on a 4 MiB file; and the open descriptors after 1,100
// quarantines beside those after 10, under the usual desktop limit of 1,024
// open files: security_memory_bench OUT.json
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "security_suite/quarantine.h"
#include "security_suite/scan.h"
#include "security_suite/security_state.h"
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

// Runs work in a child and answers the JSON it gives back, or null when
// the child gave nothing.
template <class Work>
json in_child(Work work) {
  int ends[2];
  if (::pipe(ends) != 0) return nullptr;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    const std::string figures = work().dump();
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

// Runs the operation in a child on a small file first, so that "before"
// holds what any run of it costs (its code paged in, its buffers), then on
// the large one, and answers the child's peak before and after that.
template <class Operation>
json measure(const fs::path& small, const fs::path& large, Operation operation) {
  return in_child([&] {
    const bool warmed = operation(small);
    const double before = peak_mib();
    const bool done = warmed && operation(large);
    return json{{"before_mib", before}, {"peak_mib", peak_mib()}, {"ok", done}};
  });
}

// A file of size with 1 MiB of data every 64 MiB and holes between, alone in
// a folder of its own.
bool make_sparse(const fs::path& file, off_t size) {
  fs::create_directories(file.parent_path());
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string data(1 << 20, 'd');
  bool made = ::ftruncate(fd, size) == 0;
  for (off_t at = 0; made && at + off_t(data.size()) <= size; at += off_t{64} << 20)
    made = ::pwrite(fd, data.data(), data.size(), at) == ssize_t(data.size());
  ::close(fd);
  return made;
}

std::size_t open_descriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Quarantines as av_quarantine does, from one state, in a child under a soft
// limit of 1,024: {"after_10", "after_1100"} open descriptors, without those
// that a failed quarantine kept from being reached.
json descriptors_after_quarantines(const fs::path& folder) {
  return in_child([&] {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(1024, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    suite::SecurityState state;
    json figures = json::object();
    for (int record = 1; record <= 1100; ++record) {
      const std::string name = std::to_string(record);
      const fs::path source = folder / name;
      std::ofstream(source, std::ios::binary) << name;
      auto content = suite::read_quarantined(source, state.kept);
      if (!content) break;
      (void)suite::keep_copy(name, *content);
      state.quarantine.insert_or_assign(name, suite::QuarantineRecord{source.string(), std::move(content).value()});
      if (record == 10 || record == 1100) figures["after_" + name] = open_descriptors();
    }
    return figures;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: security_memory_bench OUT.json\n";
    return 2;
  }
  const kovel::testing::TemporaryFolder folder("kovel-bench-memory-");
  const fs::path small = folder.path() / "small" / "sparse.img";
  const fs::path large = folder.path() / "large" / "sparse.img";
  if (!make_sparse(small, off_t{4} << 20) || !make_sparse(large, sparse_size)) return 1;
  setenv("XDG_DATA_HOME", (folder.path() / "data").c_str(), 1);
  fs::create_directories(folder.path() / "many");

  const json figures = {
      {"scan", measure(small, large,
                       [](const fs::path& file) {
                         suite::ScanTally tally;
                         suite::scan_tree(file.parent_path(), tally);
                         return tally.scanned == 1;
                       })},
      {"download_check", measure(small, large, [](const fs::path& file) { return !suite::eicar_test(file); })},
      // The bytes read, their copy in the quarantine folder and their way back.
      {"quarantine", measure(small, large,
                             [&](const fs::path& file) {
                               suite::KeptStore store(suite::new_kept_file);
                               const auto content = suite::read_quarantined(file, store);
                               return content && suite::keep_copy("sparse.img", *content) &&
                                      suite::write_back(folder.path() / "restored.img", *content);
                             })},
      {"descriptors", descriptors_after_quarantines(folder.path() / "many")},
  };
  std::ofstream(argv[1]) << figures.dump(2) << '\n';
  return 0;
}
