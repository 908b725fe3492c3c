// Base64 against a plain decoder that reads one symbol at a time: the strict
// decoder and the chunk decoder (with its wide blocks) give its bytes or
// refuse what it refuses, and what is encoded decodes back.
#include <optional>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "util/base64.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Symbols in, whole bytes out; the bits left over at the end are dropped.
class PlainDecoder {
 public:
  bool take(char symbol) {
    const std::size_t value = alphabet.find(symbol);
    if (value == std::string_view::npos) return false;
    bits_ = (bits_ << 6 | static_cast<std::uint32_t>(value)) & 0xFFF;
    pending_ += 6;
    if (pending_ >= 8) {
      pending_ -= 8;
      bytes_.push_back(static_cast<std::uint8_t>(bits_ >> pending_));
    }
    return true;
  }
  Bytes bytes() const { return bytes_; }

 private:
  std::uint32_t bits_ = 0;
  int pending_ = 0;
  Bytes bytes_;
};

// Groups of four symbols, the last with one or two "=" in place of its last ones.
std::optional<Bytes> plain_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  PlainDecoder decoder;
  for (char symbol : text.substr(0, text.size() - padding))
    if (!decoder.take(symbol)) return std::nullopt;
  return decoder.bytes();
}

std::optional<Bytes> plain_chunk(std::string_view text) {
  PlainDecoder decoder;
  for (char symbol : text) {
    if (symbol == '=') break;
    if (symbol == ' ' || symbol == '\t' || symbol == '\n' || symbol == '\r') continue;
    if (!decoder.take(symbol)) return std::nullopt;
  }
  return decoder.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kovel::fuzz::require;
  namespace base64 = kovel::base64;
  const std::string_view text = kovel::fuzz::as_text(data, size);

  require(base64::decode(text) == plain_strict(text), "strict decoding differs from the plain decoder");
  const auto chunk = base64::decode_chunk(text);
  const auto plain = plain_chunk(text);
  require(chunk.has_value() == plain.has_value(), "chunk decoding refuses otherwise than the plain decoder");
  if (chunk) require(Bytes(chunk->begin(), chunk->end()) == *plain, "chunk decoding differs from the plain decoder");

  const std::string encoded = base64::encode(text);
  require(base64::decode(encoded) == Bytes(data, data + size), "encoded bytes do not decode back");
  return 0;
}
