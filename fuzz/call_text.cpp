// The call-text reader against the careful reader: what the quick one takes,
// the careful one takes with the same value, each number of the same type;
// what it leaves holds one of the things it leaves by design; and the
// shell, which reads with both, takes what the careful one takes within
// its depth and nothing else.
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_check.h"
#include "shell/payload.h"
#include "shell/quick_json.h"

namespace {

using nlohmann::json;

bool identical(const json& a, const json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_object()) {
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
      if (x.key() != y.key() || !identical(*x, *y)) return false;
    return true;
  }
  if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!identical(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

std::size_t depth_of(const json& value) {
  if (!value.is_structured()) return 0;
  std::size_t deepest = 0;
  for (const json& item : value) deepest = std::max(deepest, depth_of(item));
  return deepest + 1;
}

// A fraction, an exponent or a whole number beyond 64 bits.
bool holds_float(const json& value) {
  if (value.is_number_float()) return true;
  if (!value.is_structured()) return false;
  for (const json& item : value)
    if (holds_float(item)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kovel::fuzz::require;
  const std::string_view text = kovel::fuzz::as_text(data, size);
  const auto quick = kovel::shell::read_quickly(text);
  // The JSON library takes a NUL for the end of the text; no JSON text holds one.
  const json careful =
      text.find('\0') == std::string_view::npos ? json::parse(text, nullptr, false) : json(json::value_t::discarded);
  const auto read = kovel::shell::parse_payload(text);
  if (careful.is_discarded())
    require(!read.ok(), "the shell takes a text the careful reader refuses");
  else if (depth_of(careful) <= kovel::shell::max_payload_depth)
    require(read.ok(), "the shell refuses a text the careful reader takes");
  if (quick) {
    require(!careful.is_discarded(), "the careful reader refuses what the quick one took");
    require(identical(*quick, careful), "the two readers give different values");
    return 0;
  }
  if (careful.is_discarded()) return 0;
  const bool left_by_design = holds_float(careful) || text.find("-0") != std::string_view::npos ||
                              text.starts_with("\xEF\xBB\xBF") || depth_of(careful) > 64;
  require(left_by_design, "the quick reader refuses a text it should take");
  return 0;
}
