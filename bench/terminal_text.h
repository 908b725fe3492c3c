// The kinds of terminal output the throughput figures are measured on, in
// process and into a page alike: files of about 64 MiB of one kind's line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace kovel::bench {

enum class Text { plain, colour, persian_cjk };

inline constexpr Text text_kinds[] = {Text::plain, Text::colour, Text::persian_cjk};

inline constexpr std::size_t text_size = 64ull << 20;

struct TextKind {
  std::string_view name;  // the kind's key in the figures written as JSON
  std::string_view line;
};

// In the order of Text.
inline constexpr TextKind text_table[] = {
    {"plain", "drwxr-xr-x 2 user user 4096 Jan  1 12:00 some-folder-name\n"},
    {"colour", "\x1b[01;34msome-folder\x1b[0m  \x1b[01;32mrun.sh\x1b[0m  \x1b[31mold.log\x1b[0m\n"},
    {"persian_cjk", "سلام دنیا، این یک آزمایش است 你好世界，这是一个测试 こんにちは\n"},
};

inline std::string_view line_of(Text kind) { return text_table[static_cast<std::size_t>(kind)].line; }
inline std::string_view name_of(Text kind) { return text_table[static_cast<std::size_t>(kind)].name; }

// Whole lines of the kind until the file holds at least text_size bytes.
inline void write_text(const std::filesystem::path& file, Text kind) {
  std::ofstream out(file, std::ios::binary);
  const std::string_view line = line_of(kind);
  for (std::size_t written = 0; written < text_size; written += line.size()) out << line;
}

}  // namespace kovel::bench
