#include "shell/gtk/base64_data_reader.h"

#include <fmt/format.h>

#include "shell/payload.h"

namespace kovel::shell::gtk {
namespace {

constexpr const char* reader_key = "kovel-base64-data-reader";
// Shorter texts cost little either way.
constexpr std::size_t least_data_length = 16 * 1024;

// Runs in the shell's own script context, on the message's copy: nothing of
// the page's reaches it. The engine's decoder, in its default mode, skips
// the same white space but also form feeds, and refuses what the chunk rules
// forgive; whatever it accepts, it decodes as they do. The bound keeps the
// whole message, escaped white space and three bytes a character at worst,
// within the payload limit, so that no limit goes unchecked.
std::string reader_source() {
  return fmt::format(R"((message) => {{
  const plain = (value) => value !== null && typeof value === "object" && Object.getPrototypeOf(value) === Object.prototype;
  if (!plain(message) || "bytes" in message || !plain(message.args)) return null;
  const data = message.args.data;
  if (typeof data !== "string" || data.length < {} || data.includes("\f") || typeof Uint8Array.fromBase64 !== "function")
    return null;
  let bytes;
  try {{
    bytes = Uint8Array.fromBase64(data);
  }} catch {{
    return null;
  }}
  const {{ data: _, ...rest }} = message.args;
  const text = JSON.stringify({{ key: message.key, command: message.command, args: rest }});
  if (typeof text !== "string" || 3 * text.length + 2 * data.length + 16 > {}) return null;
  return [text, bytes];
}})",
                     least_data_length, max_payload_bytes);
}

// One reader per script context, made at its first message.
JSCValue* reader_in(JSCContext* context) {
  if (auto* reader = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(context), reader_key))) return reader;
  JSCValue* reader = jsc_context_evaluate(context, reader_source().c_str(), -1);
  if (!jsc_value_is_function(reader)) {
    g_object_unref(reader);
    jsc_context_clear_exception(context);
    return nullptr;
  }
  g_object_set_data_full(G_OBJECT(context), reader_key, reader, g_object_unref);
  return reader;
}

std::optional<MessageWithData> split(JSCValue* pair) {
  if (!jsc_value_is_array(pair)) return std::nullopt;
  JSCValue* text = jsc_value_object_get_property_at_index(pair, 0);
  JSCValue* bytes = jsc_value_object_get_property_at_index(pair, 1);
  std::optional<MessageWithData> read;
  if (jsc_value_is_string(text) && jsc_value_is_typed_array(bytes) &&
      jsc_value_typed_array_get_type(bytes) == JSC_TYPED_ARRAY_UINT8) {
    char* json_text = jsc_value_to_string(text);
    gsize length = 0;
    const auto* data = static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(bytes, &length));
    read = MessageWithData{json_text, base64::ChunkBytes(data, data + length)};
    g_free(json_text);
  }
  g_object_unref(bytes);
  g_object_unref(text);
  return read;
}

}  // namespace

std::optional<MessageWithData> read_base64_data_apart(JSCValue* message) {
  JSCContext* context = jsc_value_get_context(message);
  JSCValue* reader = reader_in(context);
  if (!reader) return std::nullopt;
  JSCValue* pair = jsc_value_function_call(reader, JSC_TYPE_VALUE, message, G_TYPE_NONE);
  std::optional<MessageWithData> read = split(pair);
  g_object_unref(pair);
  // A message whose rest has no JSON text (a cycle, a BigInt) is read the
  // other way, which refuses it.
  jsc_context_clear_exception(context);
  return read;
}

}  // namespace kovel::shell::gtk
