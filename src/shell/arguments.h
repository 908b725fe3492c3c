// Reading a command's arguments by exact key from the call's JSON object.
// A missing, mistyped or out-of-range argument throws CallError with the
// text the page gets; the readers after it are never reached.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/call.h"

namespace kovel::shell {

class Arguments {
 public:
  // `decoded_data`: "data" as the bridge decoded it, when it did.
  Arguments(std::string_view command, const Payload& payload, const base64::ChunkBytes* decoded_data = nullptr)
      : command_(command), payload_(payload), decoded_data_(decoded_data) {}

  // The call's own text, valid while the call is: a download chunk is not copied.
  const std::string& text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  std::vector<std::string> text_list(std::string_view key) const;
  bool boolean(std::string_view key) const;
  bool boolean_or(std::string_view key, bool fallback) const;
  std::uint16_t u16(std::string_view key) const;
  std::uint32_t u32(std::string_view key) const;
  std::optional<std::uint16_t> optional_u16(std::string_view key) const;
  std::optional<std::uint64_t> optional_u64(std::string_view key) const;
  double number(std::string_view key) const;
  std::optional<double> optional_number(std::string_view key) const;
  float f32_or(std::string_view key, float fallback) const;
  // Any JSON value, taken as it is; null when absent.
  nlohmann::json value_or_null(std::string_view key) const;
  // The base64 text "data" decoded by the chunk rules (base64::decode_chunk),
  // or the bytes the bridge decoded it to; none when it is not base64. Valid
  // while the call is.
  std::optional<std::span<const std::uint8_t>> base64_data() const;

 private:
  // The member under key; null when absent or null.
  const nlohmann::json* member(std::string_view key) const;
  const nlohmann::json& required(std::string_view key) const;
  [[noreturn]] void fail(std::string_view key, std::string_view reason) const;
  std::uint64_t unsigned_integer(std::string_view key, const nlohmann::json& value, std::uint64_t max) const;

  std::string_view command_;
  const Payload& payload_;
  const base64::ChunkBytes* decoded_data_;
  mutable std::optional<base64::ChunkBytes> decoded_here_;
};

}  // namespace kovel::shell
