#include "platform/process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <memory>

#include "platform/sys_files.h"

namespace kovel::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kernel_thread_flag = 0x00200000;  // PF_KTHREAD

// The fields after the name, counted from 3 as proc(5) numbers them.
std::string_view field(const std::vector<std::string_view>& after_name, std::size_t number) {
  return number - 3 < after_name.size() ? after_name[number - 3] : std::string_view();
}

std::optional<std::uint64_t> io_field(std::string_view text, std::string_view key) {
  for (const std::string_view line : split_lines(text)) {
    if (!line.starts_with(key)) continue;
    std::string_view value = line.substr(key.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    return parse_decimal(value);
  }
  return std::nullopt;
}

std::vector<std::string> split_arguments(std::string_view text) {
  std::vector<std::string> arguments;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\0'), text.size());
    arguments.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return arguments;
}

std::optional<std::string> read_link(const fs::path& link) {
  std::error_code failed;
  fs::path target = fs::read_symlink(link, failed);
  if (failed) return std::nullopt;
  return target.string();
}

// The first number of the status line that begins with the key ("Uid:").
std::optional<std::uint32_t> status_number(std::string_view status, std::string_view key) {
  for (const std::string_view line : split_lines(status)) {
    if (!line.starts_with(key)) continue;
    const std::vector<std::string_view> words = split_words(line.substr(key.size()));
    if (words.empty()) return std::nullopt;
    const std::optional<std::uint64_t> number = parse_decimal(words[0]);
    if (!number || *number > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(*number);
  }
  return std::nullopt;
}

// tty_nr is a signed decimal of the device number packed as the kernel's
// new_encode_dev packs it; a large minor may make it negative.
std::uint64_t terminal_device(std::string_view tty_nr) {
  std::int32_t packed = 0;
  const auto [end, failure] = std::from_chars(tty_nr.data(), tty_nr.data() + tty_nr.size(), packed);
  if (failure != std::errc() || end != tty_nr.data() + tty_nr.size()) return 0;
  const auto bits = static_cast<std::uint32_t>(packed);
  return makedev((bits >> 8) & 0xfff, (bits & 0xff) | ((bits >> 12) & 0xfff00));
}

}  // namespace

std::optional<ProcessStat> parse_process_stat(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  const std::vector<std::string_view> before = split_words(text.substr(0, open));
  if (before.size() != 1) return std::nullopt;
  const std::optional<std::uint64_t> pid = parse_decimal(before[0]);
  const std::vector<std::string_view> after = split_words(text.substr(close + 1));
  if (!pid || *pid > UINT32_MAX || after.size() < 22) return std::nullopt;

  ProcessStat stat;
  stat.identity.pid = static_cast<std::uint32_t>(*pid);
  stat.name = std::string(text.substr(open + 1, close - open - 1));
  stat.state = field(after, 3).empty() ? '?' : field(after, 3).front();
  const std::uint64_t ppid = parse_decimal(field(after, 4)).value_or(0);
  if (ppid != 0 && ppid <= UINT32_MAX) stat.ppid = static_cast<std::uint32_t>(ppid);
  const std::uint64_t session = parse_decimal(field(after, 6)).value_or(0);
  stat.session = session <= UINT32_MAX ? static_cast<std::uint32_t>(session) : 0;
  stat.terminal = terminal_device(field(after, 7));
  stat.kernel_thread = (parse_decimal(field(after, 9)).value_or(0) & kernel_thread_flag) != 0;
  stat.cpu_ticks = parse_decimal(field(after, 14)).value_or(0) + parse_decimal(field(after, 15)).value_or(0);
  stat.identity.start_ticks = parse_decimal(field(after, 22)).value_or(0);
  stat.virtual_size = parse_decimal(field(after, 23)).value_or(0);
  stat.resident_pages = parse_decimal(field(after, 24)).value_or(0);
  stat.stack_start = parse_decimal(field(after, 28)).value_or(0);
  return stat;
}

std::optional<ProcessStat> read_process_stat(const fs::path& proc_root, std::uint32_t pid) {
  const std::optional<std::string> text = read_small_file(proc_root / std::to_string(pid) / "stat");
  return text ? parse_process_stat(*text) : std::nullopt;
}

std::vector<ProcessSample> scan_processes(const fs::path& proc_root) {
  std::vector<ProcessSample> samples;
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(proc_root.c_str()), closedir);
  if (!folder) return samples;
  while (const dirent* entry = readdir(folder.get())) {
    const std::optional<std::uint64_t> pid = parse_decimal(entry->d_name);
    if (!pid || *pid > UINT32_MAX) continue;
    std::optional<ProcessStat> stat = read_process_stat(proc_root, static_cast<std::uint32_t>(*pid));
    if (!stat) continue;
    const fs::path process = proc_root / entry->d_name;
    ProcessSample sample{std::move(*stat), std::nullopt, std::nullopt};
    if (const std::optional<std::string> io = read_small_file(process / "io")) {
      sample.read_bytes = io_field(*io, "read_bytes:");
      sample.written_bytes = io_field(*io, "write_bytes:");
    }
    samples.push_back(std::move(sample));
  }
  return samples;
}

std::optional<ProgramFile> read_program_file(const fs::path& proc_root, std::uint32_t pid) {
  // From the inode the link holds, without asking its file system: a hung
  // network or FUSE mount must not hold the scan.
  struct statx file {};
  if (statx(AT_FDCWD, (proc_root / std::to_string(pid) / "exe").c_str(), AT_STATX_DONT_SYNC, STATX_INO, &file) != 0)
    return std::nullopt;
  return ProgramFile{makedev(file.stx_dev_major, file.stx_dev_minor), file.stx_ino};
}

ProcessDetails read_process_details(const fs::path& proc_root, std::uint32_t pid) {
  const fs::path process = proc_root / std::to_string(pid);
  ProcessDetails details;
  // The program first: an exec in between then leaves details that look
  // stale, so they are read again, never ones that look current.
  details.program = read_program_file(proc_root, pid);
  details.arguments = read_arguments(proc_root, pid);
  details.executable = read_link(process / "exe");
  details.uid = status_number(read_small_file(process / "status").value_or(""), "Uid:");
  return details;
}

std::vector<std::string> read_arguments(const fs::path& proc_root, std::uint32_t pid) {
  return split_arguments(read_small_file(proc_root / std::to_string(pid) / "cmdline").value_or(""));
}

std::optional<std::uint32_t> read_thread_group(const fs::path& proc_root, std::uint32_t id) {
  return status_number(read_small_file(proc_root / std::to_string(id) / "status").value_or(""), "Tgid:");
}

std::uint64_t clock_ticks_per_second() {
  static const long ticks = sysconf(_SC_CLK_TCK);
  return ticks > 0 ? static_cast<std::uint64_t>(ticks) : 100;
}

std::uint64_t page_size() {
  static const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

}  // namespace kovel::platform
