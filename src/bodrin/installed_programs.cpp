#include "bodrin/installed_programs.h"

#include <chrono>
#include <string>
#include <string_view>

#include "bodrin/windows_path.h"
#include "platform/process.h"
#include "util/unicode_text.h"
#include "util/utf8.h"

namespace kovel::bodrin {
namespace {

using nlohmann::json;

// Every uninstall entry of the machine (64- and 32-bit views) and of the
// user whose publisher or key name names the product, as one JSON array.
constexpr std::string_view query_script =
    "[Console]::OutputEncoding=[Text.Encoding]::UTF8; $r=@(); foreach($p in "
    "'HKLM:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*',"
    "'HKLM:\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*',"
    "'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*'){ Get-ItemProperty $p "
    "-ErrorAction SilentlyContinue | Where-Object { ([string]$_.Publisher + ' ' + [string]$_.PSChildName) "
    "-match '\u06A9\u0648\u0648\u0644|kovel' } | ForEach-Object { $r += "
    "[pscustomobject]@{key=[string]$_.PSChildName;name=[string]$_.DisplayName;version=$(if([string]$_."
    "KovelVersion){[string]$_.KovelVersion}else{[string]$_.DisplayVersion});location=[string]$_."
    "InstallLocation;icon=[string]$_.DisplayIcon} } }; ConvertTo-Json -InputObject @($r) -Compress";

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// "\"C:\\Apps\\tool.exe\",0" names the file C:\Apps\tool.exe.
std::string icon_file(std::string_view icon) {
  icon = windows_path::unquoted(icon);
  return std::string(icon.substr(0, icon.find(',')));
}

// The entries in the query's standard output, as it came.
json entries_in_output(std::string_view output) {
  const std::string text = utf8::replace_invalid(output);
  std::string_view rest = text;
  while (rest.starts_with(byte_order_mark)) rest.remove_prefix(byte_order_mark.size());
  json parsed = json::parse(trim_white_space(rest), nullptr, false);
  json entries = json::array();
  if (parsed.is_array())
    entries = std::move(parsed);
  else if (parsed.is_object())
    entries.push_back(std::move(parsed));
  for (json& entry : entries) entry = fill_location(std::move(entry));
  return entries;
}

}  // namespace

json installed_programs_task() {
  // A PowerShell that hangs must not hold the launch that asked, nor a
  // thread of the pool, for good.
  constexpr platform::CaptureLimits limits{std::chrono::seconds(20)};
  const auto output = platform::run_hidden_capture({"powershell", "-NoProfile", "-NonInteractive", "-ExecutionPolicy",
                                                    "Bypass", "-Command", std::string(query_script)},
                                                   limits);
  if (!output) return json::array();
  return entries_in_output(*output);
}

json fill_location(json entry) {
  if (!entry.is_object()) return entry;
  const auto location = entry.find("location");
  if (location != entry.end() && location->is_string() && !location->get_ref<const std::string&>().empty())
    return entry;
  const auto icon = entry.find("icon");
  if (icon == entry.end() || !icon->is_string()) return entry;
  if (auto folder = windows_path::parent(icon_file(icon->get_ref<const std::string&>()))) entry["location"] = *folder;
  return entry;
}

}  // namespace kovel::bodrin
