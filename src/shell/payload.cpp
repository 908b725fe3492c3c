#include "shell/payload.h"

#include <fmt/format.h>

namespace kovel::shell {
namespace {

struct TooDeep {};

}  // namespace

Result<nlohmann::json> parse_payload(std::string_view text) {
  if (text.size() > max_payload_bytes)
    return error(fmt::format("the call's arguments exceed {} bytes", max_payload_bytes));
  const nlohmann::json::parser_callback_t limit_depth = [](int depth, nlohmann::json::parse_event_t,
                                                           nlohmann::json&) {
    if (static_cast<std::size_t>(depth) > max_payload_depth) throw TooDeep{};
    return true;
  };
  try {
    return nlohmann::json::parse(text, limit_depth);
  } catch (const TooDeep&) {
    return error(fmt::format("the call's arguments nest deeper than {} levels", max_payload_depth));
  } catch (const nlohmann::json::exception& failure) {
    return error(fmt::format("the call's arguments are not JSON: {}", failure.what()));
  }
}

}  // namespace kovel::shell
