// A page's message read in the script context where it arrived. Its JSON
// text is written there; for a command that takes its "data" as base64 (the
// download chunks), a long text is decoded apart by the engine's own
// decoder, so that it is never turned into JSON and UTF-8 and read again.
// Only texts that the decoder reads exactly as the chunk rules do take that
// road.
#pragma once

#include <optional>
#include <span>
#include <string>

#include <jsc/jsc.h>

#include "util/base64.h"

namespace kovel::shell::gtk {

struct MessageText {
  std::string json_text;                  // without `args.data` when that is decoded apart
  std::optional<base64::ChunkBytes> data;  // `args.data`, decoded
};

// None when the message has no JSON text (a function, a cycle, a BigInt).
// `data` is decoded apart only for a message of the bridge script's shape,
// {key, command, args}, to one of `base64_data_commands`, and only when the
// text is one the engine cannot read otherwise than the chunk rules (not
// padding followed by more, a lone trailing symbol, a form feed, anything
// outside the alphabet) and the whole message stays clear of the payload
// limit.
std::optional<MessageText> read_message_text(JSCValue* message, std::span<const std::string> base64_data_commands);

}  // namespace kovel::shell::gtk
