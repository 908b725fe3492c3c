// The messages of the invoke bridge, as the bridge relay posts them and as
// the shell answers them, and where their calls go. A call is
// {key, command, args?, data?}, its arguments as JSON text; the answer is
// {ok, value}.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/access_table.h"
#include "shell/call.h"
#include "util/result.h"

namespace kovel::shell::gtk {

// Where the bridge hands each call that carries the right key, with the origin
// of the page that made it; and the commands that take their "data" as
// base64 text, which the bridge may decode itself.
struct InvokeHandler {
  std::function<void(Call, const config::CallOrigin&)> invoke;
  std::vector<std::string> base64_data_commands;
};

inline constexpr std::string_view invalid_invoke_message = "invalid invoke message";

struct InvokeMessage {
  std::string command;
  Payload payload;                                                // `args`, JSON null when absent
  std::optional<base64::ChunkBytes> decoded_data = std::nullopt;  // `args.data`, when read apart
};

// Reads a call from its name and its arguments' JSON text, within the
// payload limits, which count the page's own arguments. Fails with the
// limit's text or the reader's.
Result<InvokeMessage> read_invoke_message(std::string command, std::optional<std::string_view> arguments);

// The answer as the bridge script reads it. A written value is wrapped
// where it lies, in the room its writer left: never copied.
std::vector<std::uint8_t> answer_envelope(Answer answer);

}  // namespace kovel::shell::gtk
