// What the page shows of a file: a media file whole in base64, else the
// text of its beginning, or the verdict that it is binary. The extension
// alone chooses between the two; the content is never sniffed for a type.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kovel::file_manager {

inline constexpr std::size_t media_size_limit = std::size_t{12} * 1024 * 1024;
inline constexpr std::size_t text_preview_limit = std::size_t{256} * 1024;
inline constexpr std::size_t binary_test_window = 8000;

// The MIME type of a lower-cased extension the media table holds.
std::optional<std::string_view> media_type(std::string_view extension);

// {kind: "media", mime, data} | {kind: "big"} | {kind: "binary"} | {kind: "text", text, truncated}.
Result<nlohmann::json> preview(std::string_view path);

}  // namespace kovel::file_manager
