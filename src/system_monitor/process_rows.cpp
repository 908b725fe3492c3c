#include "system_monitor/process_rows.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "system_monitor/json_number.h"
#include "util/utf8.h"

namespace kovel::system_monitor {
namespace {

using nlohmann::json;

// The account names of one call's rows, each user looked up once.
class UserNames {
 public:
  json name_of(const std::optional<std::uint32_t>& uid) {
    if (!uid) return nullptr;
    auto [found, added] = names_.try_emplace(*uid);
    if (added) found->second = look_up(*uid);
    return found->second ? json(*found->second) : json(nullptr);
  }

 private:
  static std::optional<std::string> look_up(std::uint32_t uid) {
    std::vector<char> buffer(std::size_t{16} * 1024);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) != 0 || !result) return std::nullopt;
    return utf8::replace_invalid(result->pw_name);
  }

  std::map<std::uint32_t, std::optional<std::string>> names_;
};

// The kernel cuts a process's name to 15 bytes; the executable's file name
// gives it in full.
std::string display_name(const ProcessEntry& entry) {
  std::string name = utf8::replace_invalid(entry.stat.name);
  if (entry.stat.name.size() < 15 || !entry.details.executable) return name;
  const std::string file = utf8::replace_invalid(std::filesystem::path(*entry.details.executable).filename().string());
  return file.starts_with(entry.stat.name) ? file : name;
}

std::string joined(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line.push_back(' ');
    line += argument;
  }
  return utf8::replace_invalid(line);
}

}  // namespace

const char* status_word(char state) {
  switch (state) {
    case 'R':
      return "running";
    case 'S':
    case 'I':
      return "sleeping";
    case 'T':
      return "stopped";
    case 'Z':
      return "zombie";
    case 'X':
    case 'x':
      return "dead";
    default:
      return "other";
  }
}

json process_rows(const ProcessTable& table, float cpu_divisor, std::uint64_t now_unix) {
  const std::uint64_t ticks = platform::clock_ticks_per_second();
  const std::uint64_t page = platform::page_size();
  UserNames users;
  json rows = json::array();
  for (const ProcessEntry& entry : table.entries()) {
    const std::uint64_t since_boot = entry.stat.identity.start_ticks / ticks;
    const std::uint64_t start = table.boot_time() + since_boot;
    rows.push_back(
        {{"cmd", joined(entry.details.arguments)},
         {"cpu", finite_or_null(static_cast<double>(entry.cpu / cpu_divisor))},
         {"exe", entry.details.executable ? json(utf8::replace_invalid(*entry.details.executable)) : json(nullptr)},
         {"mem", entry.stat.resident_pages * page},
         {"name", display_name(entry)},
         {"pid", entry.stat.identity.pid},
         {"ppid", entry.stat.ppid ? json(*entry.stat.ppid) : json(nullptr)},
         {"read", entry.read_since},
         {"run", now_unix > start ? now_unix - start : 0},
         {"start", start},
         {"status", status_word(entry.stat.state)},
         {"user", users.name_of(entry.details.uid)},
         {"vmem", entry.stat.virtual_size},
         {"written", entry.written_since}});
  }
  return rows;
}

}  // namespace kovel::system_monitor
