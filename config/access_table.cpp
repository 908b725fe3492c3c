/*
 * Decides whether a call may go ahead, from its command, the labels of its window and webview, and
 * the page it comes from. Origin rules match on the local flag or on a compiled URL pattern. admit
 * refuses on a covering denial, and otherwise returns the covering grants as a bit mask, which
 * list() turns back into entries.
 */
#include "config/access_table.h"

#include <fmt/format.h>

#include "config/local_origin.h"

namespace kovel::config {

CallOrigin call_origin_of(url::Url page) {
  const bool local = is_local_page(page);
  return CallOrigin{local, std::move(page)};
}

Result<OriginRule> OriginRule::remote(std::string pattern_text) {
  auto init = url::parse_constructor_string(pattern_text);
  if (!init) return error(fmt::format("origin pattern {}: {}", pattern_text, init.error()));
  // Every component the text leaves open is opened wide, except the port:
  // a pattern that names a host and no port means the scheme's default port.
  const auto open_when_empty = [](std::optional<std::string>& component, bool slash_counts_as_empty) {
    if (!component || component->empty() || (slash_counts_as_empty && *component == "/")) component = "*";
  };
  open_when_empty(init->pathname, true);
  open_when_empty(init->search, false);
  open_when_empty(init->hash, false);
  if (init->hostname && !init->port) init->port = "";
  init->username = "*";
  init->password = "*";
  auto pattern = url::UrlPattern::compile(*init);
  if (!pattern) return error(fmt::format("origin pattern {}: {}", pattern_text, pattern.error()));
  OriginRule rule;
  rule.pattern_text_ = std::move(pattern_text);
  rule.pattern_ = std::make_shared<const url::UrlPattern>(std::move(pattern).value());
  return rule;
}

bool OriginRule::covers(const CallOrigin& origin) const {
  // A local rule has no pattern, so this return also keeps a null pattern_ from being dereferenced
  // below.
  if (is_local()) return origin.local;
  return !origin.local && pattern_->test(origin.page);
}

bool GrantEntry::covers(std::string_view window_label, std::string_view webview_label, const CallOrigin& call) const {
  // One match of either kind of label is enough; an empty pattern list matches nothing.
  const auto any_matches = [](const std::vector<LabelPattern>& patterns, std::string_view label) {
    for (const LabelPattern& pattern : patterns)
      if (pattern.matches(label)) return true;
    return false;
  };
  // Labels first: they are cheaper than the origin's URL pattern.
  if (!any_matches(webview_patterns, webview_label) && !any_matches(window_patterns, window_label)) return false;
  return origin.covers(call);
}

std::string not_allowed_text(std::string_view command) { return fmt::format("Command {} not allowed by ACL", command); }

std::vector<const GrantEntry*> CoveringEntries::list() const {
  std::vector<const GrantEntry*> covering;
  for (std::size_t i = 0; i < entries_->size(); ++i)
    if (mask_ >> i & 1) covering.push_back(&(*entries_)[i]);
  return covering;
}

Result<CoveringEntries> AccessTable::admit(std::string_view command, std::string_view window_label,
                                           std::string_view webview_label, const CallOrigin& call) const {
  // Denials come first, so one whose origin covers the call outweighs every grant. Only the origin
  // is compared here, not the label patterns.
  if (const auto denials = denied.find(command); denials != denied.end())
    for (const GrantEntry& entry : denials->second)
      if (entry.origin.covers(call)) return error(not_allowed_text(command));
  const auto grants = allowed.find(command);
  if (grants == allowed.end()) return error(not_allowed_text(command));
  const std::vector<GrantEntry>& entries = grants->second;
  std::uint64_t covering = 0;
  // Bit i stands for entry i: if entries 0 and 2 cover the call, the mask is 5. The shift needs i
  // below 64, a limit resolve_capability enforces.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].covers(window_label, webview_label, call)) covering |= std::uint64_t{1} << i;
  if (covering == 0) return error(not_allowed_text(command));
  // The result points into this table's entries, so it must not outlive the table.
  return CoveringEntries(entries, covering);
}

}  // namespace kovel::config
