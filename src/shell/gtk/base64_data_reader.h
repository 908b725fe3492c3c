// A download chunk's base64 text read where the message arrived: the
// engine's own decoder turns it into bytes in the script context, so the
// long text is never turned into JSON and UTF-8 and read again. Only texts
// that the decoder reads exactly as the chunk rules do take this road.
#pragma once

#include <optional>
#include <string>

#include <jsc/jsc.h>

#include "util/base64.h"

namespace kovel::shell::gtk {

struct MessageWithData {
  std::string json_text;     // the message without `args.data`
  base64::ChunkBytes data;   // `args.data`, decoded
};

// None when the message has no such text, or the text is one the engine
// could read otherwise than the chunk rules (padding followed by more, a
// lone trailing symbol, a form feed, anything outside the alphabet), or the
// whole message could come near the payload limit: the caller then reads
// the message as it reads any other.
std::optional<MessageWithData> read_base64_data_apart(JSCValue* message);

}  // namespace kovel::shell::gtk
