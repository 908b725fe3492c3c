#include "shell/written_json.h"

#include <fmt/format.h>

#include "util/utf8.h"

namespace kovel::shell {
namespace {

// Marks the binary values that hold written JSON text; no command answers
// binary values of its own.
constexpr std::uint64_t written_subtype = 0x4A53;

bool needs_escape(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

}  // namespace

JsonWriter::JsonWriter(std::size_t expected_bytes, bool measuring) : measuring_(measuring) {
  if (!measuring_) text_.reserve(expected_bytes);
}

void JsonWriter::append(std::string_view text) {
  if (measuring_)
    counted_ += text.size();
  else
    text_.insert(text_.end(), text.begin(), text.end());
}

JsonWriter& JsonWriter::raw(std::string_view text) {
  append(text);
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  append("\"");
  while (!text.empty()) {
    std::size_t plain = 0;
    while (plain < text.size() && !needs_escape(text[plain]) && static_cast<unsigned char>(text[plain]) < 0x80) ++plain;
    append(text.substr(0, plain));
    text.remove_prefix(plain);
    if (text.empty()) break;
    const char c = text.front();
    if (needs_escape(c)) {
      switch (c) {
        case '"':
          append("\\\"");
          break;
        case '\\':
          append("\\\\");
          break;
        case '\n':
          append("\\n");
          break;
        case '\r':
          append("\\r");
          break;
        case '\t':
          append("\\t");
          break;
        case '\b':
          append("\\b");
          break;
        case '\f':
          append("\\f");
          break;
        default:
          append(fmt::format("\\u{:04x}", static_cast<unsigned>(c)));
      }
      text.remove_prefix(1);
      continue;
    }
    const utf8::Sequence sequence = utf8::read_sequence(text);
    append(sequence.well_formed ? text.substr(0, sequence.bytes) : std::string_view("\xEF\xBF\xBD"));
    text.remove_prefix(sequence.bytes);
  }
  append("\"");
  return *this;
}

JsonWriter& JsonWriter::number(std::uint64_t value) {
  const auto digits = fmt::format_int(value);
  append(std::string_view(digits.data(), digits.size()));
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  append(value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name, bool first) {
  if (!first) append(",");
  string(name);
  append(":");
  return *this;
}

nlohmann::json JsonWriter::take() { return nlohmann::json::binary(std::exchange(text_, {}), written_subtype); }

const std::vector<std::uint8_t>* written_text(const nlohmann::json& value) {
  if (!value.is_binary()) return nullptr;
  const nlohmann::json::binary_t& binary = value.get_binary();
  if (!binary.has_subtype() || binary.subtype() != written_subtype) return nullptr;
  return &binary;
}

std::optional<std::vector<std::uint8_t>> take_written_text(nlohmann::json& value) {
  if (!written_text(value)) return std::nullopt;
  std::vector<std::uint8_t> text = std::move(static_cast<std::vector<std::uint8_t>&>(value.get_binary()));
  value = nullptr;
  return text;
}

}  // namespace kovel::shell
