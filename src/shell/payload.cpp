#include "shell/payload.h"

#include <fmt/format.h>

#include "shell/quick_json.h"

namespace kovel::shell {
namespace {

using nlohmann::json;

struct TooDeep {};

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
