#include "shell/gtk/page_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <fmt/format.h>

#include "util/os_error.h"

namespace kovel::shell::gtk {

Result<std::string> new_page_key() {
  std::array<std::uint8_t, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return error(fmt::format("cannot make a page key: {}", os_error_text(errno)));
    }
    filled += static_cast<std::size_t>(got);
  }
  std::string key;
  key.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) key += fmt::format("{:02x}", byte);
  return key;
}

}  // namespace kovel::shell::gtk
