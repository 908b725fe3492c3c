// A page's message read in the script context where it arrived. The bridge
// relay posts {key, command, args?, data?}: the key first, then the call's
// name, its arguments as JSON text, and beside them a long `data` text. For
// a command that takes its "data" as base64 (the download chunks), that text
// is decoded by the engine's own decoder, so that it is never turned into
// JSON and UTF-8 and read again; only texts that the decoder reads exactly
// as the chunk rules do take that road. For any other command it goes back
// among the arguments.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <jsc/jsc.h>

#include "util/base64.h"
#include "util/result.h"

namespace kovel::shell::gtk {

struct MessageText {
  std::string command;                     // a lone surrogate stands for U+FFFD
  std::optional<std::string> arguments;    // JSON text; without `data` when that is decoded apart
  std::optional<base64::ChunkBytes> data;  // `args.data`, decoded
};

// Whether the message carries this key: nothing else of it is read.
bool carries_key(JSCValue* message, std::string_view key);

// Fails with the payload limit's text when the texts are longer than it
// before anything is copied out of the engine, and with invalid_invoke_message
// for any other shape.
Result<MessageText> read_message_text(JSCValue* message, std::span<const std::string> base64_data_commands);

}  // namespace kovel::shell::gtk
