#include "main/commands.h"

#include "bodrin/installed_program_commands.h"
#include "bodrin/store_download_commands.h"
#include "file_manager/file_manager_commands.h"
#include "main/page_ready.h"
#include "main/panel_windows.h"
#include "main/speech.h"
#include "main/window_control.h"
#include "remote/remote_desktop_commands.h"
#include "security_suite/security_commands.h"
#include "shell/builtin/application_commands.h"
#include "shell/builtin/event_commands.h"
#include "shell/builtin/path_commands.h"
#include "shell/builtin/resource_commands.h"
#include "shell/builtin/webview_commands.h"
#include "shell/builtin/window_commands.h"
#include "shell/gtk/builtin/image_commands.h"
#include "shell/gtk/builtin/menu_commands.h"
#include "shell/gtk/builtin/tray_commands.h"
#include "signin/signin_commands.h"
#include "system_monitor/system_monitor_commands.h"
#include "terminal/terminal_commands.h"
#include "update/update_commands.h"

namespace kovel::app {

std::vector<std::span<const shell::CommandSpec>> program_commands() {
  return {page_ready_commands(),
          window_control_commands(),
          panel_window_commands(),
          speech_commands(),
          shell::builtin::window_builtin_commands(),
          shell::builtin::webview_builtin_commands(),
          shell::builtin::application_builtin_commands(),
          shell::builtin::event_builtin_commands(),
          shell::builtin::image_builtin_commands(),
          shell::builtin::path_builtin_commands(),
          shell::builtin::resource_builtin_commands(),
          shell::builtin::menu_builtin_commands(),
          shell::builtin::tray_builtin_commands(),
          signin::signin_commands(),
          update::update_commands(),
          bodrin::store_download_commands(),
          bodrin::installed_program_commands(),
          remote::remote_desktop_commands(),
          system_monitor::system_monitor_commands(),
          security_suite::security_suite_commands(),
          terminal::terminal_commands(),
          file_manager::file_manager_commands()};
}

}  // namespace kovel::app
