// An answer written as JSON text while it is built, for answers too large
// to hold as a tree first (a folder of a million entries). It travels as
// the answer's value and reaches the page as it was written.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovel::shell {

class JsonWriter {
 public:
  // A writer that only counts the bytes it would write, so that a second
  // pass can take its buffer at the exact size.
  static JsonWriter measuring() { return JsonWriter(0, true); }
  explicit JsonWriter(std::size_t expected_bytes = 0) : JsonWriter(expected_bytes, false) {}

  // Punctuation and other text that is JSON already.
  JsonWriter& raw(std::string_view text);
  // A JSON string of UTF-8 text; a byte that is not UTF-8 is written as U+FFFD.
  JsonWriter& string(std::string_view text);
  JsonWriter& number(std::uint64_t value);
  JsonWriter& boolean(bool value);
  // "name": with a comma before it unless it is the object's first.
  JsonWriter& key(std::string_view name, bool first = false);

  std::size_t size() const { return measuring_ ? counted_ : text_.size(); }
  // The answer's value; the writer is left empty.
  nlohmann::json take();

 private:
  JsonWriter(std::size_t expected_bytes, bool measuring);
  void append(std::string_view text);

  std::vector<std::uint8_t> text_;
  std::size_t counted_ = 0;
  bool measuring_;
};

// What a written text keeps room for beyond its own bytes: the few that the
// answer's envelope wraps it in, so that the envelope is made where the
// text lies and a large answer is never held twice.
inline constexpr std::size_t envelope_room = 32;

// The value of the text that write(JsonWriter&) writes, written twice: once
// to measure it, once into a buffer of that size and the envelope's room.
template <class Write>
nlohmann::json write_json(const Write& write) {
  JsonWriter measure = JsonWriter::measuring();
  write(measure);
  JsonWriter out(measure.size() + envelope_room);
  write(out);
  return out.take();
}

// The text of a value that a JsonWriter gave; nothing for any other value.
const std::vector<std::uint8_t>* written_text(const nlohmann::json& value);

// That text taken out of its value, which is left null; nothing, and the
// value as it was, for any other value.
std::optional<std::vector<std::uint8_t>> take_written_text(nlohmann::json& value);

}  // namespace kovel::shell
