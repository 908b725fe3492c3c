// The program's own commands: the one list that the permission manifest, the
// capability and the command tables of the modules are all checked against.
#pragma once

#include <array>
#include <string_view>

#include "config/start_address.h"

namespace kovel::config {

enum class Family {
  shell,
  signin,
  update,
  app_store,
  remote_desktop,
  file_manager,
  terminal,
  system_monitor,
  security_suite,
  browser,  // granted names that no handler serves
};

enum class Runs { main_thread, async, unhandled };

struct OwnCommand {
  std::string_view name;
  Family family;
  Runs runs;
};

// The one rule of which commands the manifest defines and the capability
// grants: the security suite only in its own edition.
inline bool is_granted(const OwnCommand& command) {
  return command.family != Family::security_suite || edition_has(Panel::security_suite);
}
constexpr bool is_handled(const OwnCommand& command) { return command.runs != Runs::unhandled; }

inline constexpr auto own_commands = [] {
  using enum Family;
  using enum Runs;
  return std::array{
      OwnCommand{"kovel_app_ready", shell, main_thread},
      OwnCommand{"kovel_gate_open", shell, main_thread},
      OwnCommand{"kovel_gate_show", shell, main_thread},
      OwnCommand{"kovel_window_ctl", shell, async},
      OwnCommand{"kovel_open_window", shell, async},
      OwnCommand{"kovel_open_app_window", shell, main_thread},
      OwnCommand{"tts_available", shell, main_thread},
      OwnCommand{"tts_speak", shell, main_thread},
      OwnCommand{"tts_stop", shell, main_thread},

      OwnCommand{"kovel_signin_state", signin, main_thread},
      OwnCommand{"kovel_signin_mint", signin, async},
      OwnCommand{"kovel_signin_share", signin, async},
      OwnCommand{"kovel_signin_forget", signin, async},
      OwnCommand{"kovel_signin_forget_here", signin, async},

      OwnCommand{"kovel_update_begin", update, main_thread},
      OwnCommand{"kovel_update_chunk", update, main_thread},
      OwnCommand{"kovel_update_install", update, main_thread},
      OwnCommand{"kovel_bodrin_begin", app_store, main_thread},
      OwnCommand{"kovel_bodrin_chunk", app_store, main_thread},
      OwnCommand{"kovel_bodrin_cancel", app_store, main_thread},
      OwnCommand{"kovel_bodrin_install", app_store, async},
      OwnCommand{"kovel_bodrin_installed", app_store, async},
      OwnCommand{"kovel_bodrin_launch", app_store, async},
      OwnCommand{"kovel_rd_start", remote_desktop, async},
      OwnCommand{"kovel_rd_set_password", remote_desktop, async},
      OwnCommand{"kovel_rd_new_password", remote_desktop, async},
      OwnCommand{"kovel_rd_info", remote_desktop, async},

      OwnCommand{"fm_roots", file_manager, main_thread},
      OwnCommand{"fm_list", file_manager, main_thread},
      OwnCommand{"fm_preview", file_manager, main_thread},
      OwnCommand{"fm_open", file_manager, main_thread},
      OwnCommand{"fm_new_file", file_manager, main_thread},
      OwnCommand{"fm_mkdir", file_manager, main_thread},
      OwnCommand{"fm_props", file_manager, main_thread},
      OwnCommand{"fm_search", file_manager, main_thread},
      OwnCommand{"fm_trash", file_manager, main_thread},
      OwnCommand{"fm_rename", file_manager, main_thread},
      OwnCommand{"fm_move", file_manager, main_thread},
      OwnCommand{"fm_copy", file_manager, main_thread},

      OwnCommand{"pty_shells", terminal, main_thread},
      OwnCommand{"pty_spawn", terminal, main_thread},
      OwnCommand{"pty_write", terminal, main_thread},
      OwnCommand{"pty_resize", terminal, main_thread},
      OwnCommand{"pty_kill", terminal, main_thread},

      OwnCommand{"sysmon_snapshot", system_monitor, main_thread},
      OwnCommand{"sysmon_processes", system_monitor, main_thread},
      OwnCommand{"sysmon_gpus", system_monitor, main_thread},
      OwnCommand{"sysmon_kill", system_monitor, main_thread},
      OwnCommand{"sysmon_priority", system_monitor, main_thread},
      OwnCommand{"sysmon_services", system_monitor, main_thread},
      OwnCommand{"sysmon_startup", system_monitor, main_thread},
      OwnCommand{"sysmon_app_windows", system_monitor, main_thread},
      OwnCommand{"sysmon_run", system_monitor, main_thread},

      OwnCommand{"status", security_suite, main_thread},
      OwnCommand{"av_scan", security_suite, main_thread},
      OwnCommand{"av_update", security_suite, main_thread},
      OwnCommand{"av_quarantine", security_suite, main_thread},
      OwnCommand{"av_quarantine_list", security_suite, main_thread},
      OwnCommand{"av_quarantine_restore", security_suite, main_thread},
      OwnCommand{"av_quarantine_delete", security_suite, main_thread},
      OwnCommand{"rt_protect", security_suite, main_thread},
      OwnCommand{"fw_rules", security_suite, main_thread},
      OwnCommand{"fw_set_rule", security_suite, main_thread},
      OwnCommand{"shield_folders", security_suite, main_thread},
      OwnCommand{"shield_add", security_suite, main_thread},
      OwnCommand{"shield_remove", security_suite, main_thread},
      OwnCommand{"schedule", security_suite, main_thread},
      OwnCommand{"schedule_add", security_suite, main_thread},
      OwnCommand{"schedule_remove", security_suite, main_thread},
      OwnCommand{"exclusions", security_suite, main_thread},
      OwnCommand{"exclusion_add", security_suite, main_thread},
      OwnCommand{"exclusion_remove", security_suite, main_thread},
      OwnCommand{"usb_scan", security_suite, main_thread},
      OwnCommand{"net_inspect", security_suite, main_thread},
      OwnCommand{"download_check", security_suite, main_thread},
      OwnCommand{"history", security_suite, main_thread},

      OwnCommand{"pemi_devtools", browser, unhandled},
      OwnCommand{"pemi_private_window", browser, unhandled},
      OwnCommand{"pemi_set_options", browser, unhandled},
  };
}();

}  // namespace kovel::config
