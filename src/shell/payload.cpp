#include "shell/payload.h"

#include <optional>

#include <fmt/format.h>
#include <simdjson.h>

namespace kovel::shell {
namespace {

using nlohmann::json;

struct TooDeep {};

// Documents nested deeper, or holding a number with a fraction or an
// exponent, are left to the careful reader, whose answers (and error texts)
// are the reference: the fast reader only takes what both read alike.
constexpr std::size_t fast_depth = 64;

std::optional<json> converted(simdjson::dom::element element, std::size_t depth, std::string_view text) {
  if (depth > fast_depth) return std::nullopt;
  switch (element.type()) {
    case simdjson::dom::element_type::ARRAY: {
      json list = json::array();
      for (simdjson::dom::element item : simdjson::dom::array(element)) {
        auto value = converted(item, depth + 1, text);
        if (!value) return std::nullopt;
        list.push_back(std::move(*value));
      }
      return list;
    }
    case simdjson::dom::element_type::OBJECT: {
      json object = json::object();
      for (simdjson::dom::key_value_pair member : simdjson::dom::object(element)) {
        auto value = converted(member.value, depth + 1, text);
        if (!value) return std::nullopt;
        object[std::string(member.key)] = std::move(*value);  // the last of a repeated key holds, as before
      }
      return object;
    }
    case simdjson::dom::element_type::INT64: {
      const std::int64_t number = std::int64_t(element);
      // "-0" is a signed zero to the careful reader and a plain one here;
      // pages never send it (JSON.stringify writes "0"), but a text that
      // may hold it goes the careful way.
      if (number == 0 && text.find("-0") != std::string_view::npos) return std::nullopt;
      if (number >= 0) return json(static_cast<std::uint64_t>(number));
      return json(number);
    }
    case simdjson::dom::element_type::UINT64:
      return json(std::uint64_t(element));
    case simdjson::dom::element_type::STRING:
      return json(std::string(std::string_view(element)));
    case simdjson::dom::element_type::BOOL:
      return json(bool(element));
    case simdjson::dom::element_type::NULL_VALUE:
      return json(nullptr);
    case simdjson::dom::element_type::DOUBLE:
      return std::nullopt;
  }
  return std::nullopt;
}

// Large download chunks arrive as calls: most of their time was the
// reading of one long string, which this reader does near memory speed.
std::optional<json> read_fast(std::string_view text) {
  // Kept per thread, so that a download's chunks reuse its buffers; those
  // of a text larger than any chunk are let go after it.
  constexpr std::size_t kept_capacity = 8u << 20;
  thread_local simdjson::dom::parser parser;
  struct LetGoLarge {
    simdjson::dom::parser& parser;
    std::size_t size;
    ~LetGoLarge() {
      if (size > kept_capacity) parser = simdjson::dom::parser();
    }
  } let_go{parser, text.size()};
  simdjson::dom::element root;
  if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return std::nullopt;
  return converted(root, 0, text);
}

Result<json> read_carefully(std::string_view text) {
  const json::parser_callback_t limit_depth = [](int depth, json::parse_event_t, json&) {
    if (static_cast<std::size_t>(depth) > max_payload_depth) throw TooDeep{};
    return true;
  };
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
  if (auto fast = read_fast(text)) return std::move(*fast);
  return read_carefully(text);
}

}  // namespace kovel::shell
