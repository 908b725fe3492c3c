// The entries of one folder as a listing holds them until they are written:
// the names and extensions in one text and a small record each, every path
// joined only as its entry is written, so that a folder of a million
// entries is held in a fraction of its answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_manager/file_entry.h"
#include "shell/written_json.h"

namespace kovel::file_manager {

class FolderEntries {
 public:
  // Keeps all of the entry but its path, which is always the folder's
  // joined with the entry's name.
  void add(const FileEntry& entry);
  std::size_t size() const { return records_.size(); }

  // Folders first, then by lower-cased name, byte by byte; a stable sort,
  // so names equal under that keep the order they were added in.
  void sort();

  // The array of the entries' objects, each path the shown folder joined
  // with its name.
  void write(shell::JsonWriter& out, std::string_view shown_folder) const;

 private:
  struct Record {
    std::size_t name_at;  // in text_, the extension right after it
    std::uint32_t name_size;
    std::uint32_t ext_size;
    std::uint64_t size;
    std::uint64_t modified;
    std::uint64_t created;
    bool dir;
    bool hidden;
    bool link;
    bool readonly;
  };

  std::string_view name_of(const Record& record) const { return {text_.data() + record.name_at, record.name_size}; }

  std::string text_;
  std::vector<Record> records_;
};

}  // namespace kovel::file_manager
