#include "shell/payload.h"

#include <fmt/format.h>

#include <optional>

#include "shell/quick_json.h"
#include "shell/utf16_escape.h"

namespace kovel::shell {
namespace {

using nlohmann::json;

struct TooDeep {};

// The UTF-16 unit of a "\uXXXX" escape at `at`, if there is one.
std::optional<std::uint32_t> escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  return utf16_unit(text.substr(at + 2, 4));
}

// Where the text escapes a lone surrogate, which no UTF-8 text can hold.
std::optional<std::size_t> lone_surrogate_at(std::string_view text) {
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at)) {
    const auto unit = escaped_unit(text, at);
    if (!unit) {
      at += 2;  // any other escape, an escaped backslash among them
      continue;
    }
    if (is_low_surrogate(*unit)) return at;
    if (is_high_surrogate(*unit)) {
      const auto next = escaped_unit(text, at + 6);
      if (!next || !is_low_surrogate(*next)) return at;
      at += 6;
    }
    at += 6;
  }
  return std::nullopt;
}

Result<json> read_carefully(std::string_view text) {
  // A container starts one level below the `depth` its event is given.
  const json::parser_callback_t limit_depth = [](int depth, json::parse_event_t event, json&) {
    const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
    if (opens && static_cast<std::size_t>(depth) >= max_payload_depth) throw TooDeep{};
    return true;
  };
  // The library takes a NUL for the end of the text; no JSON text holds one.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    return error(fmt::format("the call's arguments are not JSON: a NUL byte at offset {}", nul));
  try {
    return json::parse(text, limit_depth);
  } catch (const TooDeep&) {
    return error(fmt::format("the call's arguments nest deeper than {} levels", max_payload_depth));
  } catch (const json::exception& failure) {
    if (const auto at = lone_surrogate_at(text))
      return error(fmt::format("the call's arguments are not JSON: a lone surrogate at offset {}", *at));
    return error(fmt::format("the call's arguments are not JSON: {}", failure.what()));
  }
}

}  // namespace

Result<json> parse_payload(std::string_view text) {
  if (text.size() > max_payload_bytes)
    return error(fmt::format("the call's arguments exceed {} bytes", max_payload_bytes));
  // Most texts, and all of a download's chunks, are read in one pass; the
  // careful reader answers for the rest, and its error texts are the ones
  // pages get.
  if (auto quick = read_quickly(text)) return std::move(*quick);
  return read_carefully(text);
}

}  // namespace kovel::shell
