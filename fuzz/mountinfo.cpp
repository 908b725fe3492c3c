// The mountinfo reader: any text parses without harm, and each entry it
// gives, written back as the kernel writes a line, reads as itself.
#include <fmt/format.h>

#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/mount_table.h"

namespace {

// The kernel's octal escapes, here for every byte that could end a field or
// a line or start an escape.
std::string escape(std::string_view field) {
  std::string out;
  for (char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || c == '\\')
      out += fmt::format("\\{:03o}", byte);
    else
      out += c;
  }
  return out;
}

bool same(const kovel::platform::MountEntry& a, const kovel::platform::MountEntry& b) {
  return a.major == b.major && a.minor == b.minor && a.root == b.root && a.mount_point == b.mount_point &&
         a.fs_type == b.fs_type && a.source == b.source;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kovel::fuzz::require;
  namespace platform = kovel::platform;
  const auto entries = platform::parse_mountinfo(kovel::fuzz::as_text(data, size));
  for (const platform::MountEntry& entry : entries) {
    const std::string line =
        fmt::format("36 35 {}:{} {} {} rw,relatime shared:1 - {} {} rw\n", entry.major, entry.minor, escape(entry.root),
                    escape(entry.mount_point), escape(entry.fs_type), escape(entry.source));
    const auto again = platform::parse_mountinfo(line);
    require(again.size() == 1 && same(again.front(), entry), "an entry written back reads as another");
  }
  return 0;
}
