/*
 * Turns members of a call's JSON object into typed values, or throws CallError with a text that
 * names the key and the command. Lookups go through member, for which null counts as absent;
 * required adds the throw for a missing value. The optional readers ask member first and then
 * apply the same type check as the strict ones, so a present value of the wrong type still throws.
 * Integers of every width share one range check, unsigned_integer.
 */
#include "shell/arguments.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace kovel::shell {
namespace {

// Words for the value found, used in the error texts. Unsigned integers reach the default case; a
// signed one is tested, so -5 reads "a negative number".
std::string_view kind_of(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::number_integer:
      return value.get<std::int64_t>() < 0 ? "a negative number" : "a number";
    case nlohmann::json::value_t::number_float:
      return "a number with a fraction";
    default:
      return "a number";
  }
}

}  // namespace

// Does not return, so the readers use a value right after its check without an else.
void Arguments::fail(std::string_view key, std::string_view reason) const {
  throw CallError(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason));
}

// The pointer leads into the payload and is not a copy. JSON that is not an object has no members,
// while a bytes payload throws even for the optional readers.
const nlohmann::json* Arguments::member(std::string_view key) const {
  const auto* object = std::get_if<nlohmann::json>(&payload_);
  if (!object)
    fail(key,
         fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command_, key));
  if (!object->is_object()) return nullptr;
  const auto found = object->find(key);
  if (found == object->end() || found->is_null()) return nullptr;
  return &*found;
}

const nlohmann::json& Arguments::required(std::string_view key) const {
  const nlohmann::json* value = member(key);
  if (!value) {
    // A present null is a mistyped value, not a missing key.
    const auto* object = std::get_if<nlohmann::json>(&payload_);
    // object cannot be null here: member has already thrown for a bytes payload.
    if (object->is_object() && object->contains(key)) fail(key, "expected a value, found null");
    fail(key, fmt::format("command {} missing required key {}", command_, key));
  }
  return *value;
}

const std::string& Arguments::text(std::string_view key) const {
  const nlohmann::json& value = required(key);
  if (!value.is_string()) fail(key, fmt::format("expected a string, found {}", kind_of(value)));
  return value.get_ref<const std::string&>();
}

std::optional<std::string> Arguments::optional_text(std::string_view key) const {
  if (!member(key)) return std::nullopt;
  return text(key);
}

// One element that is not a string rejects the whole list, naming its zero-based index; an empty
// array gives an empty list.
std::vector<std::string> Arguments::text_list(std::string_view key) const {
  const nlohmann::json& value = required(key);
  if (!value.is_array()) fail(key, fmt::format("expected an array of strings, found {}", kind_of(value)));
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_string()) fail(key, fmt::format("expected a string at index {}, found {}", i, kind_of(value[i])));
    texts.push_back(value[i].get<std::string>());
  }
  return texts;
}

bool Arguments::boolean(std::string_view key) const {
  const nlohmann::json& value = required(key);
  if (!value.is_boolean()) fail(key, fmt::format("expected a boolean, found {}", kind_of(value)));
  return value.get<bool>();
}

bool Arguments::boolean_or(std::string_view key, bool fallback) const {
  if (!member(key)) return fallback;
  return boolean(key);
}

std::uint64_t Arguments::unsigned_integer(std::string_view key, const nlohmann::json& value, std::uint64_t max) const {
  // Ends in fail, so it throws on each call and the code after it runs for accepted values alone.
  const auto expected = [&](std::string_view found) {
    fail(key, fmt::format("expected an integer from 0 to {}, found {}", max, found));
  };
  std::uint64_t number = 0;
  if (value.is_number_unsigned()) {
    number = value.get<std::uint64_t>();
  } else if (value.is_number_integer()) {
    // is_number_integer also holds for unsigned values, which is why those are tested first; what
    // is left here is signed.
    const auto signed_number = value.get<std::int64_t>();
    if (signed_number < 0) expected(fmt::format("{}", signed_number));
    number = static_cast<std::uint64_t>(signed_number);
  } else if (value.is_number_float()) {
    // Numbers past 64 bits, and whole numbers written with an exponent, arrive as floats.
    const double d = value.get<double>();
    if (!std::isfinite(d) || d != std::trunc(d)) expected("a fraction");
    if (d < 0) expected("a negative number");
    // This is 2^64, the first double past the range, where the cast below would be undefined. The
    // largest 64-bit integer has no exact double and would round up to this same value. A whole
    // float such as 1e3 passes and becomes 1000.
    if (d >= 18446744073709551616.0) expected("a number too large");
    number = static_cast<std::uint64_t>(d);
  } else {
    expected(kind_of(value));
  }
  // For u16, max is 65535, so 70000 is refused here and the caller's narrowing cast cannot lose
  // bits.
  if (number > max) expected(fmt::format("{}", number));
  return number;
}

std::uint16_t Arguments::u16(std::string_view key) const {
  return static_cast<std::uint16_t>(unsigned_integer(key, required(key), std::numeric_limits<std::uint16_t>::max()));
}

std::uint32_t Arguments::u32(std::string_view key) const {
  return static_cast<std::uint32_t>(unsigned_integer(key, required(key), std::numeric_limits<std::uint32_t>::max()));
}

std::optional<std::uint16_t> Arguments::optional_u16(std::string_view key) const {
  if (!member(key)) return std::nullopt;
  return u16(key);
}

std::optional<std::uint64_t> Arguments::optional_u64(std::string_view key) const {
  const nlohmann::json* value = member(key);
  if (!value) return std::nullopt;
  return unsigned_integer(key, *value, std::numeric_limits<std::uint64_t>::max());
}

double Arguments::number(std::string_view key) const {
  // Called for its throw on an absent value, so the optional below is filled when it is
  // dereferenced.
  static_cast<void>(required(key));
  return *optional_number(key);
}

std::optional<double> Arguments::optional_number(std::string_view key) const {
  const nlohmann::json* value = member(key);
  if (!value) return std::nullopt;
  if (!value->is_number()) fail(key, fmt::format("expected a number, found {}", kind_of(*value)));
  return value->get<double>();
}

float Arguments::f32_or(std::string_view key, float fallback) const {
  const std::optional<double> number = optional_number(key);
  if (!number) return fallback;
  // Out of float range the conversion is undefined; the nearest float is infinity.
  if (*number > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (*number < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(*number);
}

// Returns a copy; an absent key and a present null look the same to the caller.
nlohmann::json Arguments::value_or_null(std::string_view key) const {
  const nlohmann::json* value = member(key);
  return value ? *value : nlohmann::json();
}

// Bytes from the bridge win, and "data" is then not read at all. Otherwise the first call decodes
// the text and keeps the bytes in this object, so the span must not outlive it. A failed decode is
// not remembered: the next call tries again.
std::optional<std::span<const std::uint8_t>> Arguments::base64_data() const {
  if (decoded_data_) return std::span<const std::uint8_t>(*decoded_data_);
  if (!decoded_here_) decoded_here_ = base64::decode_chunk(text("data"));
  if (!decoded_here_) return std::nullopt;
  return std::span<const std::uint8_t>(*decoded_here_);
}

}  // namespace kovel::shell
