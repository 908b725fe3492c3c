#include "shell/gtk/invoke_message.h"

#include "shell/payload.h"
#include "shell/written_json.h"

namespace kovel::shell::gtk {
using nlohmann::json;

Result<InvokeMessage> read_invoke_message(std::string command, std::optional<std::string_view> arguments) {
  InvokeMessage read{std::move(command), json(nullptr)};
  if (!arguments) return read;
  auto parsed = parse_payload(*arguments);
  if (!parsed) return error(parsed.error());
  read.payload = std::move(*parsed);
  return read;
}

std::vector<std::uint8_t> answer_envelope(Answer answer) {
  const std::string_view head = answer.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"value":)";
  std::vector<std::uint8_t> envelope;
  if (auto text = take_written_text(answer.value)) {
    envelope = std::move(*text);
    envelope.insert(envelope.begin(), head.begin(), head.end());
  } else {
    const std::string value = answer.value.dump(-1, ' ', false, json::error_handler_t::replace);
    envelope.reserve(head.size() + value.size() + 1);
    envelope.insert(envelope.end(), head.begin(), head.end());
    envelope.insert(envelope.end(), value.begin(), value.end());
  }
  envelope.push_back('}');
  return envelope;
}

}  // namespace kovel::shell::gtk
