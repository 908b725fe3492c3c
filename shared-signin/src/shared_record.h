// The shared sign-in record: what one of the platform's desktop programs
// leaves for the others, and its exact JSON text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovel::shared_signin {

struct SharedRecord {
  std::uint8_t v = 1;  // format version
  std::string user_id;
  std::string refresh_token;
  std::int64_t updated_at = 0;  // milliseconds since the Unix epoch

  // A version 1 record stamped now; nothing when either text breaks its
  // rule. Texts are taken as they are, never trimmed or repaired.
  static std::optional<SharedRecord> create(std::string_view user_id, std::string_view refresh_token);

  bool operator==(const SharedRecord&) const = default;
};

// 1 to 64 bytes, each an ASCII letter or digit, "_" or "-".
bool is_valid_user_id(std::string_view text);
// 16 to 4096 bytes, each an ASCII letter or digit or one of "+-./=_~".
bool is_valid_refresh_token(std::string_view text);

// Compact JSON with the keys v, user_id, refresh_token, updated_at in
// this order.
std::string serialize_shared_record(const SharedRecord& record);

// A stored text as a record: one JSON object with each of the four keys
// once, in any order, unknown keys skipped (or an array of the four values
// in field order), and only white space around it; then version 1 and both
// text rules. Nothing for anything else.
std::optional<SharedRecord> decode_shared_record(std::string_view text);

}  // namespace kovel::shared_signin
