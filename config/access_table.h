// The capability and the table it resolves to: which window, on which page
// origin, may call which command. Read on every call; built once at start-up.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/label_pattern.h"
#include "config/permissions.h"
#include "util/result.h"
#include "util/url.h"
#include "util/url_pattern.h"

namespace kovel::config {

// Where a call comes from: a page the shell serves itself, or a web page.
struct CallOrigin {
  bool local = false;
  url::Url page;
};

CallOrigin call_origin_of(url::Url page);

class OriginRule {
 public:
  static OriginRule local() { return OriginRule(); }
  static Result<OriginRule> remote(std::string pattern_text);

  bool is_local() const { return pattern_ == nullptr; }
  const std::string& pattern_text() const { return pattern_text_; }
  bool covers(const CallOrigin& origin) const;

 private:
  OriginRule() = default;
  std::string pattern_text_;
  std::shared_ptr<const url::UrlPattern> pattern_;  // shared by every entry made from one origin
};

struct GrantEntry {
  OriginRule origin;
  std::vector<LabelPattern> window_patterns;
  std::vector<LabelPattern> webview_patterns;

  bool covers(std::string_view window_label, std::string_view webview_label, const CallOrigin& origin) const;
};

using GrantMap = std::map<std::string, std::vector<GrantEntry>, std::less<>>;

// The entries of one command that admit a call, in table order. Held as a
// mask over the command's entries, so that admitting allocates nothing.
class CoveringEntries {
 public:
  static constexpr std::size_t max_entries = 64;

  CoveringEntries(const std::vector<GrantEntry>& entries, std::uint64_t mask) : entries_(&entries), mask_(mask) {}

  bool empty() const { return mask_ == 0; }
  std::size_t size() const { return static_cast<std::size_t>(__builtin_popcountll(mask_)); }
  std::vector<const GrantEntry*> list() const;

 private:
  const std::vector<GrantEntry>* entries_;
  std::uint64_t mask_;
};

// Every call is judged by the table, from a local page as from a remote one.
struct AccessTable {
  GrantMap allowed;
  GrantMap denied;

  // The entries that admit the call, or the refusal text.
  Result<CoveringEntries> admit(std::string_view command, std::string_view window_label, std::string_view webview_label,
                                const CallOrigin& origin) const;
};

struct Capability {
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  bool local_pages = false;
  std::vector<std::string> remote_origins;
  // "manifest:identifier"; a bare identifier names one of the own manifest.
  std::vector<std::string> permissions;
};

// The one capability of this build: the shell's windows on the platform's origins.
Capability shell_capability();

Result<AccessTable> resolve_capability(const Capability& capability, const ManifestTable& manifests);

// The own manifest, the built-in manifests and the shell capability, resolved.
Result<AccessTable> build_access_table();

std::string not_allowed_text(std::string_view command);

}  // namespace kovel::config
