#include "main/offline_page.h"

#include <fmt/format.h>

#include "main/main_window.h"
#include "page_scripts/page_scripts.h"

namespace kovel::app {
namespace {

constexpr std::string_view page_template = R"(<!DOCTYPE html>
<html lang="fa" dir="rtl"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>{name}</title>
<style>
html,body{{margin:0;height:100%;background:#0b1220;color:#e6edf6;font-family:Vazirmatn,"Segoe UI",Tahoma,sans-serif}}
main{{min-height:100%;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:14px;padding:24px;box-sizing:border-box;text-align:center}}
.icon{{font-size:44px}}
h1{{font-size:22px;margin:0}}
p{{margin:0;color:#9fb0c8;line-height:1.9;max-width:520px}}
p.en{{direction:ltr;font-size:13px;color:#7f8ea6}}
button{{margin-top:8px;padding:10px 26px;border-radius:12px;border:0;background:#2f8f5b;color:#fff;font-size:15px;cursor:pointer}}
small{{color:#56657d;direction:ltr}}
</style></head>
<body><main>
<div class="icon">&#x1F4E1;</div>
<h1>{name}</h1>
<p>سرور کوول در دسترس نیست. اتصال اینترنت را بررسی کنید؛ این صفحه هر ده ثانیه خودش دوباره تلاش می‌کند.</p>
<p class="en">The Kovel server cannot be reached. Check the internet connection — we retry every 10 seconds.</p>
<button id="r">دوباره تلاش کنید · Retry</button>
<small>{status}</small>
</main>
<script>
var retryAddress={retry};
function retry(){{location.replace(retryAddress);}}
document.getElementById("r").addEventListener("click",retry);
setInterval(retry,10000);
</script>
</body></html>
)";

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string offline_page(std::string_view display_name, shell::WebErrorStatus web_error_status,
                         std::string_view retry_address) {
  const std::string status = fmt::format("کد خطا · error {}", static_cast<int>(web_error_status));
  return fmt::format(fmt::runtime(page_template), fmt::arg("name", html_escape(display_name)),
                     fmt::arg("status", html_escape(status)),
                     fmt::arg("retry", page_scripts::js_string(retry_address)));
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
