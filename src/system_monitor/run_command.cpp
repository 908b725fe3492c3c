#include "system_monitor/run_command.h"

#include <glib.h>

#include "platform/process.h"
#include "util/unicode_text.h"

namespace kovel::system_monitor {

Result<std::vector<std::string>> command_words(std::string_view text) {
  const std::string line(text);
  gchar** words = nullptr;
  GError* failure = nullptr;
  if (!g_shell_parse_argv(line.c_str(), nullptr, &words, &failure)) {
    std::string reason = failure ? failure->message : "the command could not be read";
    g_clear_error(&failure);
    return error(std::move(reason));
  }
  std::vector<std::string> argv;
  for (gchar** word = words; *word; ++word) argv.emplace_back(*word);
  g_strfreev(words);
  return argv;
}

Result<void> run_command(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return error("empty");
  if (trimmed.find('\0') != std::string_view::npos) return error("the command holds a NUL character");
  const Result<std::vector<std::string>> argv = command_words(trimmed);
  if (!argv) return error(argv.error());
  if (argv->empty()) return error("empty");
  return platform::start_detached(*argv, platform::Output::discard);
}

}  // namespace kovel::system_monitor
