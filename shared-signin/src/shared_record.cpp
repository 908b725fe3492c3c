/*
 * Builds, writes and reads back the shared sign-in record. Creation and decoding apply the same
 * two text rules, so a record from either can be serialized and decoded again unchanged. Decoding
 * works in stages: the raw text is screened, parsed while repeated keys are counted, brought into
 * one field order whatever its form, and only then checked for types, version and text rules. A
 * failing stage gives nothing, not a partly filled record.
 */
#include "shared-signin/src/shared_record.h"

#include <algorithm>
#include <array>
#include <limits>
#include <nlohmann/json.hpp>

#include "shared-signin/src/clock.h"

namespace kovel::shared_signin {
namespace {

using nlohmann::json;

bool is_ascii_alphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool all_of(std::string_view text, std::string_view punctuation) {
  return std::all_of(text.begin(), text.end(),
                     [&](char c) { return is_ascii_alphanumeric(c) || punctuation.find(c) != std::string_view::npos; });
}

// This order is shared by the array form, by the counters in decode_shared_record and by the names
// it unpacks, so all of them must change together.
constexpr std::array<const char*, 4> field_names = {"v", "user_id", "refresh_token", "updated_at"};

// The values in field order, from either form; nothing when a field is
// missing. Duplicates are caught while parsing.
std::optional<std::array<json, 4>> field_values(const json& value) {
  std::array<json, 4> fields;
  if (value.is_array()) {
    if (value.size() != fields.size()) return std::nullopt;
    std::copy(value.begin(), value.end(), fields.begin());
    return fields;
  }
  if (!value.is_object()) return std::nullopt;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto found = value.find(field_names[i]);
    if (found == value.end()) return std::nullopt;
    fields[i] = *found;
  }
  return fields;
}

std::optional<std::uint8_t> version_of(const json& value) {
  // The parser stores whole numbers without a minus sign as unsigned, so -1 and 1.0 stop here. 257
  // stops at the range test below, where a bare cast would make it a 1.
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto number = value.get<std::uint64_t>();
  if (number > std::numeric_limits<std::uint8_t>::max()) return std::nullopt;
  return static_cast<std::uint8_t>(number);
}

std::optional<std::int64_t> time_of(const json& value) {
  // is_number_integer is true for unsigned values too, so these must be handled first:
  // 9223372036854775808 would otherwise turn negative.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace

bool is_valid_user_id(std::string_view text) { return !text.empty() && text.size() <= 64 && all_of(text, "_-"); }

bool is_valid_refresh_token(std::string_view text) {
  return text.size() >= 16 && text.size() <= 4096 && all_of(text, "+-./=_~");
}

std::optional<SharedRecord> SharedRecord::create(std::string_view user_id, std::string_view refresh_token) {
  if (!is_valid_user_id(user_id) || !is_valid_refresh_token(refresh_token)) return std::nullopt;
  return SharedRecord{1, std::string(user_id), std::string(refresh_token), now_unix_ms()};
}

std::string serialize_shared_record(const SharedRecord& record) {
  // The ordered type keeps insertion order; plain json would sort the keys by name.
  nlohmann::ordered_json text;
  text["v"] = record.v;
  text["user_id"] = record.user_id;
  text["refresh_token"] = record.refresh_token;
  text["updated_at"] = record.updated_at;
  return text.dump();
}

std::optional<SharedRecord> decode_shared_record(std::string_view text) {
  // The parser keeps the last of two equal keys; a record field given twice
  // must fail instead.
  std::array<int, 4> seen{};
  bool repeated = false;
  const json::parser_callback_t count_fields = [&](int depth, json::parse_event_t event, json& parsed) {
    // Depth 1 is the outermost object, so a `v` inside the value of an unknown key is not counted.
    if (event == json::parse_event_t::key && depth == 1) {
      for (std::size_t i = 0; i < field_names.size(); ++i) {
        if (parsed == field_names[i] && ++seen[i] > 1) repeated = true;
      }
    }
    // Keeps every value: the callback only watches.
    return true;
  };
  // The parser would skip a byte-order mark, which is no JSON white space,
  // and take a NUL for the end of the text.
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) return std::nullopt;
  const json value = json::parse(text, count_fields, false);
  if (value.is_discarded() || (value.is_object() && repeated)) return std::nullopt;

  const auto fields = field_values(value);
  if (!fields) return std::nullopt;
  const auto& [version, user_id, refresh_token, updated_at] = *fields;
  const auto v = version_of(version);
  const auto time = time_of(updated_at);
  if (!v || !time || !user_id.is_string() || !refresh_token.is_string()) return std::nullopt;

  SharedRecord record{*v, user_id.get<std::string>(), refresh_token.get<std::string>(), *time};
  // A version such as 2 fits the byte and gets this far, but is refused.
  if (record.v != 1 || !is_valid_user_id(record.user_id) || !is_valid_refresh_token(record.refresh_token))
    return std::nullopt;
  return record;
}

}  // namespace kovel::shared_signin
