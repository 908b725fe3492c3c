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
