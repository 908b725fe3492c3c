/*
 * Picks the shared directory from the environment, hashing HOME into the folder name so that
 * programs with the same HOME and base folder arrive at the same path without talking to each
 * other.
 */
#include "shared-signin/src/signin_dir.h"

#include <fmt/format.h>

#include <cstdlib>
#include <system_error>

#include "platform/base_directories.h"
#include "platform/private_directory.h"
#include "util/utf8.h"

namespace kovel::shared_signin {
namespace {

std::optional<std::string_view> non_empty_variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return value;
}

}  // namespace

std::uint32_t home_hash(std::optional<std::string_view> home) {
  // Without a HOME in valid UTF-8 this start value is the result, giving the folder name
  // kovel-signin-84222325.
  std::uint32_t hash = 0x84222325;
  if (home && utf8::is_valid(*home)) {
    // Arithmetic modulo 2^32 is enough, as the low half of a product depends only on the low
    // halves of its factors.
    for (const char byte : *home) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x1B3;
  }
  return hash;
}

std::string signin_dir_name(std::uint32_t hash) { return fmt::format("kovel-signin-{:08x}", hash); }

std::filesystem::path shared_signin_dir() {
  if (const auto chosen = non_empty_variable("KOVEL_SIGNIN_DIR")) return std::filesystem::path(*chosen);
  const auto runtime = platform::user_runtime_directory();
  const std::filesystem::path base = runtime ? *runtime : platform::temporary_folder();
  const char* home = std::getenv("HOME");
  return base / signin_dir_name(home_hash(home ? std::optional<std::string_view>(home) : std::nullopt));
}

}  // namespace kovel::shared_signin
