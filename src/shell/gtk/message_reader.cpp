#include "shell/gtk/message_reader.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "shell/payload.h"

namespace kovel::shell::gtk {
namespace {

// A global of the script context where messages arrive, which only the shell
// runs code in; held there, and not by the context's object, it goes with
// the context.
constexpr const char* reader_name = "kovelMessageReader";
// Shorter texts cost little either way.
constexpr std::size_t least_data_length = 16 * 1024;

// Runs on the engine's copy of the message: no script of the page's runs in
// that context. The engine's decoder, in its default mode, skips the same
// white space but also form feeds, and refuses what the chunk rules
// forgive; whatever it accepts, it decodes as they do. The bounds keep the
// whole message, escaped white space and three bytes a character at worst,
// within the payload limit, so that no limit goes unchecked; the one on
// `data` alone comes before the decoding.
std::string reader_source(std::span<const std::string> base64_data_commands) {
  return fmt::format(R"((() => {{
  const commands = new Set({});
  const limit = {};
  const plain = (value) => value !== null && typeof value === "object" && Object.getPrototypeOf(value) === Object.prototype;
  const apart = (message) => {{
    if (!plain(message) || !commands.has(message.command) || !plain(message.args)) return null;
    if (Object.keys(message).some((name) => name !== "key" && name !== "command" && name !== "args")) return null;
    const data = message.args.data;
    if (typeof data !== "string" || data.length < {} || 2 * data.length + 16 > limit || data.includes("\f") ||
        typeof Uint8Array.fromBase64 !== "function")
      return null;
    let bytes;
    try {{
      bytes = Uint8Array.fromBase64(data);
    }} catch {{
      return null;
    }}
    const {{ data: _, ...rest }} = message.args;
    const text = JSON.stringify({{ key: message.key, command: message.command, args: rest }});
    if (typeof text !== "string" || 3 * text.length + 2 * data.length + 16 > limit) return null;
    return [text, bytes];
  }};
  return (message) => apart(message) ?? JSON.stringify(message);
}})())",
                     nlohmann::json(base64_data_commands).dump(), max_payload_bytes, least_data_length);
}

// The context's reader, made at its first message; a new reference.
JSCValue* reader_in(JSCContext* context, std::span<const std::string> base64_data_commands) {
  JSCValue* reader = jsc_context_get_value(context, reader_name);
  if (jsc_value_is_function(reader)) return reader;
  g_object_unref(reader);
  reader = jsc_context_evaluate(context, reader_source(base64_data_commands).c_str(), -1);
  if (!jsc_value_is_function(reader)) {
    g_object_unref(reader);
    jsc_context_clear_exception(context);
    return nullptr;
  }
  jsc_context_set_value(context, reader_name, reader);
  return reader;
}

std::string text_of(JSCValue* value) {
  char* text = jsc_value_to_string(value);
  std::string copy = text ? text : "";
  g_free(text);
  return copy;
}

// The reader's answer: the JSON text, or the pair of the rest's text and the
// decoded bytes.
std::optional<MessageText> read_answer(JSCValue* answer) {
  if (jsc_value_is_string(answer)) return MessageText{text_of(answer), std::nullopt};
  if (!jsc_value_is_array(answer)) return std::nullopt;
  JSCValue* text = jsc_value_object_get_property_at_index(answer, 0);
  JSCValue* bytes = jsc_value_object_get_property_at_index(answer, 1);
  std::optional<MessageText> read;
  if (jsc_value_is_string(text) && jsc_value_is_typed_array(bytes) &&
      jsc_value_typed_array_get_type(bytes) == JSC_TYPED_ARRAY_UINT8) {
    gsize length = 0;
    const auto* data = static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(bytes, &length));
    read = MessageText{text_of(text), base64::ChunkBytes(data, data + length)};
  }
  g_object_unref(bytes);
  g_object_unref(text);
  return read;
}

}  // namespace

std::optional<MessageText> read_message_text(JSCValue* message, std::span<const std::string> base64_data_commands) {
  JSCContext* context = jsc_value_get_context(message);
  JSCValue* reader = reader_in(context, base64_data_commands);
  if (!reader) return std::nullopt;
  JSCValue* answer = jsc_value_function_call(reader, JSC_TYPE_VALUE, message, G_TYPE_NONE);
  g_object_unref(reader);
  std::optional<MessageText> read = read_answer(answer);
  g_object_unref(answer);
  // A value with no JSON text leaves an exception behind.
  jsc_context_clear_exception(context);
  return read;
}

}  // namespace kovel::shell::gtk
