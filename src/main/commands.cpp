#include "main/commands.h"

#include "main/page_ready.h"
#include "main/panel_windows.h"
#include "main/speech.h"
#include "main/window_control.h"

namespace kovel::app {

std::vector<std::span<const shell::CommandSpec>> program_commands() {
  return {page_ready_commands(), window_control_commands(), panel_window_commands(), speech_commands()};
}

}  // namespace kovel::app
