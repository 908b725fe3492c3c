// Where the platform's desktop programs of one user meet on disk: the shared
// sign-in directory, derived by every program from its environment alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kovel::shared_signin {

// The low 32 bits of the 64-bit FNV-1a hash of `home`'s bytes; an absent
// home hashes as the empty text.
std::uint32_t home_hash(std::optional<std::string_view> home);

// "kovel-signin-" and the hash as 8 lower-case hexadecimal digits.
std::string signin_dir_name(std::uint32_t hash);

// KOVEL_SIGNIN_DIR when set and not empty, as it is; else the named folder
// in XDG_RUNTIME_DIR when that is an absolute path, else in the system's
// temporary folder. Computed afresh on every call; creates nothing.
std::filesystem::path shared_signin_dir();

}  // namespace kovel::shared_signin
