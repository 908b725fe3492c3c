// One command call as the shell hands it over: name, arguments, answer
// channel, and who made it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/access_table.h"
#include "shell/reply.h"
#include "util/base64.h"

namespace kovel::shell {

using Bytes = std::vector<std::uint8_t>;
using Payload = std::variant<nlohmann::json, Bytes>;

struct Call {
  std::string command;
  Payload payload;
  Reply reply;
  std::optional<std::string> window_label;  // the window that holds the calling webview
  std::string webview_label;
  // The committed page that made the call, as admission judged it; none
  // for a call that no page made.
  std::optional<config::CallOrigin> origin;
  // The base64 text argument "data", already decoded by the bridge and left
  // out of the payload; only for a command that takes it so.
  std::optional<base64::ChunkBytes> decoded_data = std::nullopt;
};

// Ends a call before its body runs (bad argument, missing state, no window);
// the command layer turns it into the call's error text.
class CallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kovel::shell
