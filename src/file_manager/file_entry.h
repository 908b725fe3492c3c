// The record the page gets for one entry of the file system: its name,
// kind, size, times and flags, read without following a final link except
// for what a link's target decides (whether it is a folder, its size and
// times, whether it can be written).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/written_json.h"

namespace kovel::file_manager {

struct FileEntry {
  std::string name;  // as pages see it (shown_path.h)
  std::string path;  // likewise
  bool dir = false;
  std::uint64_t size = 0;
  std::uint64_t modified = 0;  // whole seconds since 1970; 0 before it
  std::uint64_t created = 0;   // 0 when the file system keeps no birth time
  bool hidden = false;
  bool link = false;
  bool readonly = false;
  std::string ext;  // lower-cased, without its dot
};

// The entry `name` of the open folder `folder` (AT_FDCWD: name is a path),
// shown under `path`; nothing when its own metadata cannot be read.
std::optional<FileEntry> read_entry(int folder, const char* name, std::string_view path);

// The entry of a path named by itself.
std::optional<FileEntry> read_entry(std::string_view path);

// The entry's object, its keys in byte order.
void write_entry(shell::JsonWriter& out, const FileEntry& entry);
nlohmann::json entry_json(const FileEntry& entry);

// An array of the entries' objects.
void write_entries(shell::JsonWriter& out, const std::vector<FileEntry>& entries);

}  // namespace kovel::file_manager
