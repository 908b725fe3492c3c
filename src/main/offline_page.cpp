#include "main/offline_page.h"

#include <algorithm>
#include <initializer_list>

#include <fmt/format.h>

#include "embedded/page_template.h"
#include "main/main_window.h"
#include "page_scripts/page_scripts.h"

namespace kovel::app {
namespace {

struct Placeholder {
  std::string_view text;
  std::string value;
};

// In one pass, so that a value that holds a placeholder's text stays as it is.
std::string filled(std::string_view page, std::initializer_list<Placeholder> placeholders) {
  std::string out;
  for (;;) {
    const std::size_t at = page.find('@');
    out += page.substr(0, at);
    if (at == std::string_view::npos) return out;
    page.remove_prefix(at);
    const auto found = std::find_if(placeholders.begin(), placeholders.end(), [page](const Placeholder& placeholder) {
      return page.starts_with(placeholder.text);
    });
    if (found == placeholders.end()) {
      out += '@';
      page.remove_prefix(1);
    } else {
      out += found->value;
      page.remove_prefix(found->text.size());
    }
  }
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string offline_page(std::string_view display_name, shell::WebErrorStatus web_error_status,
                         std::string_view retry_address) {
  const std::string_view page(reinterpret_cast<const char*>(embedded::page_template_offline),
                              embedded::page_template_offline_size);
  const std::string status = fmt::format("کد خطا · error {}", static_cast<int>(web_error_status));
  return filled(page, {{"@NAME@", html_escape(display_name)},
                       {"@STATUS@", html_escape(status)},
                       {"@RETRY_ADDRESS@", page_scripts::js_string(retry_address)}});
}

void attach_offline_page(shell::Backend& backend, std::string display_name, std::string retry_address) {
  shell::Backend* target = &backend;
  backend.on_load_failed(main_window_label, [target, display_name = std::move(display_name),
                                             retry_address = std::move(retry_address)](shell::WebErrorStatus status) {
    if (status == shell::WebErrorStatus::cancelled) return;
    (void)target->show_html(main_window_label, offline_page(display_name, status, retry_address));
  });
}

}  // namespace kovel::app
