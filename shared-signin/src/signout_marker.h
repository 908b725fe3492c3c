// "signed-out-at": the time of the latest sign-out everywhere, which every
// running program polls to notice a sign-out made by another. It only ever
// grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kovel::shared_signin {

// A marker longer than this is no marker: its reader never reads further.
inline constexpr std::size_t signout_marker_limit = 4096;

// The marker's text as a value: UTF-8, trimmed of white space, an optional
// sign and decimal digits within the signed 64-bit range; 0 for anything else.
std::int64_t parse_signed_out_at(std::string_view text);

// The marker's value in `directory`; 0 when the directory or the marker is
// missing, unsafe, unreadable or malformed. Creates nothing, takes no lock.
std::int64_t read_signed_out_at(const std::filesystem::path& directory);

// Replaces the marker with the greater of now and its old value plus one,
// whole or not at all (a reader never sees it half written). Run only under
// the device lock; failures are ignored.
void advance_signed_out_at(const std::filesystem::path& directory);

}  // namespace kovel::shared_signin
