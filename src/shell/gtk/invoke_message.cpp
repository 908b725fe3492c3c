#include "shell/gtk/invoke_message.h"

#include "shell/payload.h"
#include "shell/written_json.h"

namespace kovel::shell::gtk {
namespace {

using nlohmann::json;

std::optional<Bytes> read_bytes(const json& list) {
  if (!list.is_array()) return std::nullopt;
  Bytes bytes;
  bytes.reserve(list.size());
  for (const json& element : list) {
    if (!element.is_number_unsigned() || element.get<std::uint64_t>() > 255) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
  }
  return bytes;
}

bool is_text_member(const json& message, const char* name) {
  const auto member = message.find(name);
  return member != message.end() && member->is_string();
}

}  // namespace

Result<InvokeMessage> read_invoke_message(std::string_view json_text) {
  auto parsed = parse_payload(json_text);
  if (!parsed) return error(parsed.error());
  json& message = *parsed;
  if (!message.is_object() || !is_text_member(message, "key") || !is_text_member(message, "command"))
    return error(std::string(invalid_invoke_message));

  InvokeMessage read{std::move(message["key"].get_ref<std::string&>()),
                     std::move(message["command"].get_ref<std::string&>()), json(nullptr)};
  if (const auto bytes = message.find("bytes"); bytes != message.end()) {
    auto payload = read_bytes(*bytes);
    if (!payload) return error(std::string(invalid_invoke_message));
    read.payload = std::move(*payload);
  } else if (const auto args = message.find("args"); args != message.end()) {
    read.payload = std::move(*args);
  }
  return read;
}

std::string answer_envelope(const Answer& answer) {
  // Written around the value's own text, rather than a copy of the value
  // in an envelope object.
  std::string envelope = answer.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"value":)";
  if (const auto* text = written_text(answer.value)) {
    envelope.reserve(envelope.size() + text->size() + 1);
    envelope.append(text->begin(), text->end());
  } else {
    envelope += answer.value.dump(-1, ' ', false, json::error_handler_t::replace);
  }
  envelope += '}';
  return envelope;
}

}  // namespace kovel::shell::gtk
