// The built-in command groups of the global page API object. Each method
// calls its command, "<group>:<name>", through the bridge with the arguments
// object it is given; the method's name is the command's in camel case. The
// shell injects this right after the bridge into the top frame of every page
// when the global page API is switched on.
(() => {
  "use strict";
  const api = window.__KOVEL__;
  if (!api || api.window) return;
  const invoke = api.core.invoke;

  // By the group's name on the page object: the shell's group and its commands.
  const groups = {
    app: ["application", "version name identifier shell_version bundle_type register_listener remove_listener " +
      "supports_multiple_windows"],
    // The bridge's own listen stays: events reach the page through it.
    event: ["event", "unlisten emit emit_to"],
    image: ["image", "from_rgba from_bytes from_path rgba size"],
    menu: ["menu", "new create_default append prepend insert remove remove_at items get popup set_as_app_menu " +
      "set_as_window_menu set_as_app_windows_menu set_as_app_help_menu text set_text is_enabled set_enabled " +
      "set_accelerator is_checked set_checked set_icon"],
    path: ["path", "base_directory resolve normalize join dirname extname basename is_absolute"],
    resource: ["resource", "close"],
    tray: ["tray", "new get_by_id remove_by_id set_icon set_menu set_tooltip set_title set_visible set_temp_dir " +
      "set_icon_as_template set_icon_with_template set_menu_on_left_click"],
    webview: ["webview", "list position size toggle_devtools"],
    window: ["window", "list scale_factor inner_position outer_position inner_size outer_size is_fullscreen " +
      "is_minimized is_maximized is_focused is_decorated is_resizable is_maximizable is_minimizable is_closable " +
      "is_visible is_enabled is_always_on_top title theme current_monitor primary_monitor monitor_at_point " +
      "monitors cursor_position activity_name scene_identifier internal_toggle_maximize"],
  };

  const camelCase = (name) => name.replace(/_([a-z])/g, (_, letter) => letter.toUpperCase());
  // Pages may add to the groups but cannot put others in their place.
  const lasting = (value) => ({ value, writable: false, configurable: false, enumerable: true });

  for (const [name, [shellGroup, commands]] of Object.entries(groups)) {
    const group = api[name] ?? {};
    for (const command of commands.split(" ")) {
      const method = (args) => invoke(`${shellGroup}:${command}`, args);
      Object.defineProperty(group, camelCase(command), lasting(method));
    }
    if (!(name in api)) Object.defineProperty(api, name, lasting(group));
  }
})();
