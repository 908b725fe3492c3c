// The files the program carries inside it, and the rules by which the shell
// serves them on its local origin.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovel::config {

struct AssetEntry {
  std::string_view key;                   // an absolute path: "/splash.html"
  std::span<const unsigned char> stream;  // one brotli stream
};

// Read-only; a lookup compares the key with each entry in turn, which for a
// handful of entries is as quick as any index.
class AssetTable {
 public:
  // The keys are distinct.
  explicit AssetTable(std::vector<AssetEntry> entries) : entries_(std::move(entries)) {}

  // Keys compare byte for byte, case-sensitively.
  const AssetEntry* find(std::string_view key) const;
  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::vector<AssetEntry> entries_;
};

// The four embedded files: "/index.html", "/icon.png", "/vazirmatn.woff2"
// and "/splash.html".
AssetTable embedded_asset_table();

class AssetProvider {
 public:
  explicit AssetProvider(AssetTable table) : table_(std::move(table)) {}

  // Decompressed anew into a fresh buffer on every call: nothing is cached.
  // Nothing when the key is absent or its stream does not decompress.
  std::optional<std::string> get(std::string_view key) const;
  // Every key with its stored (compressed) bytes.
  std::span<const AssetEntry> listing() const { return table_.entries(); }
  // The script and style hashes to add to a page's content-security policy:
  // none, as no policy is configured.
  std::vector<std::string> policy_hashes(std::string_view page_key) const;

 private:
  AssetTable table_;
};

struct LocalResponse {
  std::string body;
  std::string_view content_type;
};

// The answer to a request on the local origin, from the path of its address
// (query and fragment may still be on it). Paths not in the table get the
// index page; nothing only when the index page is missing too.
std::optional<LocalResponse> serve_local(const AssetProvider& assets, std::string_view request_path);

}  // namespace kovel::config
