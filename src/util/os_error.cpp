#include "util/os_error.h"

#include <fmt/format.h>

#include <cstring>

namespace kovel {

std::string os_error_text(int code) {
  char buffer[256];
  // The GNU strerror_r may answer a static text instead of filling buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return fmt::format("{} (os error {})", message, code);
}

}  // namespace kovel
