// Reading a command's arguments by exact key from the call's JSON object.
// A missing, mistyped or out-of-range argument throws CallError with the
// text the page gets; the readers after it are never reached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/call.h"

namespace kovel::shell {

class Arguments {
 public:
  Arguments(std::string_view command, const Payload& payload) : command_(command), payload_(payload) {}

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

 private:
  // The member under key; null when absent or null.
  const nlohmann::json* member(std::string_view key) const;
  const nlohmann::json& required(std::string_view key) const;
  [[noreturn]] void fail(std::string_view key, std::string_view reason) const;
  std::uint64_t unsigned_integer(std::string_view key, const nlohmann::json& value, std::uint64_t max) const;

  std::string_view command_;
  const Payload& payload_;
};

}  // namespace kovel::shell
