#include "config/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "embedded/asset.h"
#include "util/url_detail.h"

namespace kovel::config {
namespace {

constexpr std::string_view index_key = "/index.html";
constexpr std::size_t working_buffer_size = 4096;

using Decoder = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;

// Nothing unless `stream` is exactly one whole brotli stream.
std::optional<std::string> decompress(std::span<const unsigned char> stream) {
  Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::string out;
  out.reserve(stream.size());
  std::array<std::uint8_t, working_buffer_size> chunk;
  std::size_t fed = 0;
  const std::uint8_t* next_in = stream.data();
  std::size_t available_in = 0;
  for (;;) {
    if (available_in == 0 && fed < stream.size()) {
      next_in = stream.data() + fed;
      available_in = std::min(working_buffer_size, stream.size() - fed);
      fed += available_in;
    }
    std::uint8_t* next_out = chunk.data();
    std::size_t available_out = chunk.size();
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk.data()), static_cast<std::size_t>(next_out - chunk.data()));
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream make it something else than one stream.
        if (available_in != 0 || fed != stream.size()) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (fed == stream.size()) return std::nullopt;  // cut short
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

// The key a request path names. Query and fragment go; then one trailing
// "/"; the rest is percent-decoded and split on "/" and "\", and its
// non-empty segments joined again. "." and ".." are kept as written: no
// key holds them, so such a path can only fall back to the index page.
std::string request_key(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  if (path.ends_with('/')) path.remove_suffix(1);
  const std::string decoded = url::detail::percent_decode(path);
  if (decoded.empty()) return std::string(index_key);

  std::string key;
  std::size_t start = 0;
  while (start <= decoded.size()) {
    const std::size_t end = std::min(decoded.find_first_of("/\\", start), decoded.size());
    if (end > start) {
      key += '/';
      key.append(decoded, start, end - start);
    }
    start = end + 1;
  }
  return key.empty() ? std::string("/") : key;
}

// By the content where it tells, else by the name.
std::string_view content_type(std::string_view key, std::string_view body) {
  if (body.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (body.starts_with("wOF2") || body.starts_with("wOFF")) return "application/font-woff";
  if (key.ends_with(".html")) return "text/html";
  return "application/octet-stream";
}

}  // namespace

const AssetEntry* AssetTable::find(std::string_view key) const {
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [key](const AssetEntry& entry) { return entry.key == key; });
  return found == entries_.end() ? nullptr : &*found;
}

AssetTable embedded_asset_table() {
  std::vector<AssetEntry> entries;
  for (const embedded::File& file : embedded::asset_files()) entries.push_back({file.key, file.bytes});
  return AssetTable(std::move(entries));
}

std::optional<std::string> AssetProvider::get(std::string_view key) const {
  const AssetEntry* entry = table_.find(key);
  if (entry == nullptr) return std::nullopt;
  return decompress(entry->stream);
}

std::vector<std::string> AssetProvider::policy_hashes(std::string_view /*page_key*/) const { return {}; }

std::optional<LocalResponse> serve_local(const AssetProvider& assets, std::string_view request_path) {
  const std::string key = request_key(request_path);
  // A stream that does not decompress counts as missing: the next one is tried.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string(index_key)}) {
    if (std::optional<std::string> body = assets.get(candidate)) {
      const std::string_view type = content_type(candidate, *body);
      return LocalResponse{std::move(*body), type};
    }
  }
  return std::nullopt;
}

}  // namespace kovel::config
