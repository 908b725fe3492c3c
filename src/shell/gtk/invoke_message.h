// The messages of the invoke bridge, as the bridge script posts them and as
// the shell answers them, and where their calls go. A call is
// {key, command, args} or, for raw bytes, {key, command, bytes: [0..255, ...]};
// the answer is {ok, value}.
#pragma once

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
  std::string key;
  std::string command;
  Payload payload;  // `args`, JSON null when absent; or the bytes
  std::optional<base64::ChunkBytes> decoded_data = std::nullopt;  // `args.data`, when read apart
};

// Reads a message from its JSON text, within the payload limits. Fails with
// the limit's text, or with invalid_invoke_message for any other shape.
Result<InvokeMessage> read_invoke_message(std::string_view json_text);

// The answer as the bridge script reads it.
std::string answer_envelope(const Answer& answer);

}  // namespace kovel::shell::gtk
