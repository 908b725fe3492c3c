// The processes of the machine from /proc/<pid>: the figures that change
// (stat, io) for every scan, the details that change only with the program
// (command line, executable, user) on request. Another process's
// environment, working folder and root are never read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovel::platform {

// A process id with its start time: a pid alone may be reused.
struct ProcessIdentity {
  std::uint32_t pid = 0;
  std::uint64_t start_ticks = 0;  // clock ticks after boot

  friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;
};

struct ProcessStat {
  ProcessIdentity identity;
  std::string name;                   // the kernel's short name, whatever it holds: newlines, ")", invalid UTF-8
  char state = '?';                   // R, S, D, Z, T, t, X, I, ...
  std::optional<std::uint32_t> ppid;  // nothing for the roots (parent 0)
  std::uint32_t session = 0;          // its session's id: the pid of the session's leader
  std::uint64_t terminal = 0;         // the controlling terminal's device number, as st_rdev has it; 0 for none
  bool kernel_thread = false;
  std::uint64_t cpu_ticks = 0;     // user and system time
  std::uint64_t virtual_size = 0;  // bytes
  std::uint64_t resident_pages = 0;
  // Where its stack begins: placed anew, at random, by each exec. 0 where
  // the kernel hides it: a process this one may not trace, as another
  // user's is, or one without memory (a kernel thread, a zombie).
  std::uint64_t stack_start = 0;
};

// The whole text of one /proc/<pid>/stat, whatever its bytes; nothing when
// it does not parse. The name runs to the last ")", since it may hold any
// byte, newlines and ")" among them.
std::optional<ProcessStat> parse_process_stat(std::string_view text);

// <proc_root>/<pid>/stat read whole: the one reader of a process's figures
// and identity, for the list, its kills and the terminal's sessions alike.
std::optional<ProcessStat> read_process_stat(const std::filesystem::path& proc_root, std::uint32_t pid);

struct ProcessSample {
  ProcessStat stat;
  std::optional<std::uint64_t> read_bytes;  // from io, which only a process's own user may read
  std::optional<std::uint64_t> written_bytes;
};

// Every numeric folder of proc_root with a stat that parses, in folder order.
std::vector<ProcessSample> scan_processes(const std::filesystem::path& proc_root);

// The file a process runs, as its exe link reaches it: an exec keeps the
// pid and start time, but another program is another device or inode.
struct ProgramFile {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const ProgramFile&, const ProgramFile&) = default;
};

// Nothing for a kernel thread, an ended process or another user's.
std::optional<ProgramFile> read_program_file(const std::filesystem::path& proc_root, std::uint32_t pid);

struct ProcessDetails {
  std::optional<ProgramFile> program;  // what the other details were read for
  std::vector<std::string> arguments;  // cmdline split at its NULs; empty for a kernel thread
  std::optional<std::string> executable;
  std::optional<std::uint32_t> uid;  // the real user of status
};

ProcessDetails read_process_details(const std::filesystem::path& proc_root, std::uint32_t pid);

// cmdline split at its NULs, which any user may read of any process.
std::vector<std::string> read_arguments(const std::filesystem::path& proc_root, std::uint32_t pid);

// The process (thread group) that the id of any of its threads belongs to,
// from Tgid of its status; /proc answers for thread ids it does not list.
std::optional<std::uint32_t> read_thread_group(const std::filesystem::path& proc_root, std::uint32_t id);

// The kernel's clock ticks per second and page size, as the stat figures use them.
std::uint64_t clock_ticks_per_second();
std::uint64_t page_size();

}  // namespace kovel::platform
