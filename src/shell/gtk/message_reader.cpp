#include "shell/gtk/message_reader.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "shell/gtk/invoke_message.h"
#include "shell/payload.h"

namespace kovel::shell::gtk {
namespace {

// A global of the script context where messages arrive, which only the shell
// runs code in; held there, and not by the context's object, it goes with
// the context.
constexpr const char* reader_name = "kovelMessageReader";
// Shorter texts cost little either way.
constexpr std::size_t least_data_length = std::size_t{16} * 1024;

// Runs on the engine's copy of the message: no script of the page's runs in
// that context. Answers [command, arguments, bytes?], false for texts past
// the payload limit (counted in UTF-16 units, no more than the UTF-8 bytes),
// or null. The engine's decoder, in its default mode, skips the same white
// space but also form feeds, and refuses what the chunk rules forgive;
// whatever it accepts, it decodes as they do.
std::string reader_source(std::span<const std::string> base64_data_commands) {
  return fmt::format(R"((() => {{
  const commands = new Set({});
  const limit = {};
  const optionalText = (value) => value === undefined || typeof value === "string";
  const decoded = (command, data) => {{
    if (!commands.has(command) || data.length < {} || data.includes("\f") || typeof Uint8Array.fromBase64 !== "function")
      return null;
    try {{
      return Uint8Array.fromBase64(data);
    }} catch {{
      return null;
    }}
  }};
  return (message) => {{
    const {{ command, args, data }} = message;
    if (typeof command !== "string" || !optionalText(args) || !optionalText(data)) return null;
    const name = command.toWellFormed();
    if ((args?.length ?? 0) + (data?.length ?? 0) > limit) return false;
    if (data === undefined) return [name, args];
    if (args === undefined || !args.startsWith("{{") || !args.endsWith("}}")) return null;
    const bytes = decoded(command, data);
    if (bytes) return [name, args, bytes];
    const member = `"data":${{JSON.stringify(data)}}`;
    const whole = args === "{{}}" ? `{{${{member}}}}` : `${{args.slice(0, -1)}},${{member}}}}`;
    return whole.length > limit ? false : [name, whole];
  }};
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

std::optional<base64::ChunkBytes> bytes_of(JSCValue* value) {
  if (!jsc_value_is_typed_array(value) || jsc_value_typed_array_get_type(value) != JSC_TYPED_ARRAY_UINT8)
    return std::nullopt;
  gsize length = 0;
  const auto* data = static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(value, &length));
  return base64::ChunkBytes(data, data + length);
}

Result<MessageText> read_answer(JSCValue* answer) {
  if (jsc_value_is_boolean(answer))
    return error(fmt::format("the call's arguments exceed {} bytes", max_payload_bytes));
  if (!jsc_value_is_array(answer)) return error(std::string(invalid_invoke_message));
  JSCValue* command = jsc_value_object_get_property_at_index(answer, 0);
  JSCValue* arguments = jsc_value_object_get_property_at_index(answer, 1);
  JSCValue* bytes = jsc_value_object_get_property_at_index(answer, 2);
  MessageText read{text_of(command), std::nullopt, bytes_of(bytes)};
  if (jsc_value_is_string(arguments)) read.arguments = text_of(arguments);
  g_object_unref(bytes);
  g_object_unref(arguments);
  g_object_unref(command);
  return read;
}

}  // namespace

bool carries_key(JSCValue* message, std::string_view key) {
  if (!jsc_value_is_object(message)) return false;
  JSCValue* carried = jsc_value_object_get_property(message, "key");
  const bool carries = jsc_value_is_string(carried) && text_of(carried) == key;
  g_object_unref(carried);
  return carries;
}

Result<MessageText> read_message_text(JSCValue* message, std::span<const std::string> base64_data_commands) {
  JSCContext* context = jsc_value_get_context(message);
  JSCValue* reader = reader_in(context, base64_data_commands);
  if (!reader) return error(std::string(invalid_invoke_message));
  JSCValue* answer = jsc_value_function_call(reader, JSC_TYPE_VALUE, message, G_TYPE_NONE);
  g_object_unref(reader);
  Result<MessageText> read = read_answer(answer);
  g_object_unref(answer);
  jsc_context_clear_exception(context);
  return read;
}

}  // namespace kovel::shell::gtk
