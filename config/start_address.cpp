#include "config/start_address.h"

#include "config/build_settings.h"
#include "util/url.h"

namespace kovel::config {
namespace {

struct PanelFamily {
  std::string_view path;
  std::string_view refusal;
};

PanelFamily family_of(Panel panel) {
  switch (panel) {
    case Panel::file_manager:
      return {"/app/file-manager", "file commands are only available in the File Manager app"};
    case Panel::terminal:
      return {"/app/terminal", "terminal commands are only available in the Terminal app"};
    case Panel::system_monitor:
      return {"/app/system-monitor", "system monitor commands are only available in the System Monitor app"};
    case Panel::security_suite:
      return {"/app/security-suite", "security suite commands are only available in the Security Suite app"};
    case Panel::remote_desktop:
      return {"/app/remote-desktop", "not the remote-desktop app"};
  }
  return {};
}

}  // namespace

std::string deep_link_start_address(std::optional<std::string_view> first_argument) {
  std::string compiled(start_url);
  if (!first_argument) return compiled;
  const auto argument = url::parse(*first_argument);
  const auto start = url::parse(start_url);
  if (!argument || !start) return compiled;
  if (argument->scheme() != "https" || !argument->has_host() || !start->has_host()) return compiled;
  if (argument->hostname() != start->hostname()) return compiled;
  return std::string(*first_argument);
}

std::string_view panel_path(Panel panel) { return family_of(panel).path; }

bool names_panel(std::string_view start_address, Panel panel) {
  return start_address.find(panel_path(panel)) != std::string_view::npos;
}

bool edition_has(Panel panel) { return names_panel(start_url, panel); }

Result<void> panel_gate(Panel panel) {
  if (edition_has(panel)) return {};
  return error(std::string(family_of(panel).refusal));
}

}  // namespace kovel::config
