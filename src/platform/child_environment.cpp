#include "platform/child_environment.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "util/os_error.h"

extern char** environ;

namespace kovel::platform {
namespace {

struct OwnVariable {
  std::optional<std::string> before;  // the user's value; none when it was unset
  std::string ours;
};

struct OwnVariables {
  std::mutex mutex;
  std::map<std::string, OwnVariable, std::less<>> variables;
};

OwnVariables& own_variables() {
  static OwnVariables own;
  return own;
}

std::optional<std::string> value_of(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

Result<void> set_own_variable(const std::string& name, const std::string& value) {
  OwnVariables& own = own_variables();
  const std::lock_guard hold(own.mutex);
  const std::optional<std::string> current = value_of(name);
  const auto known = own.variables.find(name);
  // Setting it again over our own value keeps what the user had.
  if (known == own.variables.end() || current != known->second.ours)
    own.variables.insert_or_assign(name, OwnVariable{current, value});
  else
    known->second.ours = value;
  if (setenv(name.c_str(), value.c_str(), /*overwrite=*/1) != 0) return os_failure(errno);
  return {};
}

std::vector<std::string> child_environment() {
  OwnVariables& own = own_variables();
  const std::lock_guard hold(own.mutex);
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    const auto known = own.variables.find(text.substr(0, equals));
    if (known == own.variables.end() || equals == std::string_view::npos ||
        text.substr(equals + 1) != known->second.ours) {
      entries.emplace_back(text);
    } else if (known->second.before) {
      entries.push_back(known->first + "=" + *known->second.before);
    }
  }
  return entries;
}

std::vector<char*> environment_block(const std::vector<std::string>& entries) {
  std::vector<char*> block;
  block.reserve(entries.size() + 1);
  for (const std::string& entry : entries) block.push_back(const_cast<char*>(entry.c_str()));
  block.push_back(nullptr);
  return block;
}

}  // namespace kovel::platform
