#include "remote/engine_runs.h"

#include "platform/process.h"
#include "util/unicode_text.h"
#include "util/utf8.h"

namespace kovel::remote {

Result<std::string> run_capture(const std::string& program, const std::string& argument) {
  const auto finished = platform::run_and_wait({program, argument}, platform::Output::capture_both);
  if (!finished) return error(finished.error());
  return std::string(trim_white_space(utf8::replace_invalid(finished->output)));
}

Result<void> elevated_start(const std::string& script) {
  const auto finished = platform::run_and_wait({"powershell", "-NoProfile", "-NonInteractive", "-Command", script},
                                               platform::Output::inherit);
  if (!finished) return error(finished.error());
  return {};
}

}  // namespace kovel::remote
