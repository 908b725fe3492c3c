/*
 * Packs entries into text_ and records_, orders the records, and unpacks them one at a time
 * through write_entry. Records refer to text_ by offset, so the text may grow and the records may
 * be reordered without touching each other. Call sort after the last add and before write, which
 * keeps the records' present order.
 */
#include "file_manager/folder_entries.h"

#include <algorithm>
#include <numeric>

#include "file_manager/path_split.h"
#include "util/unicode_case.h"

namespace kovel::file_manager {

void FolderEntries::add(const FileEntry& entry) {
  // name_at is the length of text_ before this entry's name is appended, so the record has to be
  // pushed first.
  records_.push_back({text_.size(), static_cast<std::uint32_t>(entry.name.size()),
                      static_cast<std::uint32_t>(entry.ext.size()), entry.size, entry.modified, entry.created,
                      entry.dir, entry.hidden, entry.link, entry.readonly});
  text_.append(entry.name).append(entry.ext);
}

void FolderEntries::sort() {
  // The lower-cased names in one text too, each ending where the next begins.
  std::string keys;
  std::vector<std::size_t> key_ends;
  key_ends.reserve(records_.size());
  for (const Record& record : records_) {
    keys += lower_case(name_of(record));
    key_ends.push_back(keys.size());
  }
  // Names "Docs" and "a" give keys "docsa" and key_ends {4, 5}; key(1) starts at 4 and is "a".
  const auto key = [&](std::size_t i) {
    const std::size_t start = i == 0 ? 0 : key_ends[i - 1];
    return std::string_view(keys).substr(start, key_ends[i] - start);
  };
  // Positions are sorted instead of the records, because key(i) finds its text by the record's
  // original position.
  std::vector<std::size_t> order(records_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // When just one of the two is a folder, a comes first exactly if it is that folder.
    if (records_[a].dir != records_[b].dir) return records_[a].dir;
    return key(a) < key(b);
  });
  keys = {};
  key_ends = {};
  std::vector<Record> sorted;
  sorted.reserve(records_.size());
  for (const std::size_t i : order) sorted.push_back(records_[i]);
  records_ = std::move(sorted);
}

void FolderEntries::write(shell::JsonWriter& out, std::string_view shown_folder) const {
  // One entry, filled again for each record, so that writing takes no
  // memory beyond the longest path.
  FileEntry entry;
  // Joining an empty name leaves the folder with one closing slash: "/home" becomes "/home/",
  // while "/" stays as it is.
  entry.path = join_path(shown_folder, "");
  const std::size_t folder_size = entry.path.size();
  out.raw("[");
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const Record& record = records_[i];
    if (i > 0) out.raw(",");
    entry.name.assign(name_of(record));
    // Cuts the previous entry's name off again, back to the folder and its slash.
    entry.path.resize(folder_size);
    entry.path.append(entry.name);
    entry.ext.assign(text_, record.name_at + record.name_size, record.ext_size);
    entry.dir = record.dir;
    entry.size = record.size;
    entry.modified = record.modified;
    entry.created = record.created;
    entry.hidden = record.hidden;
    entry.link = record.link;
    entry.readonly = record.readonly;
    write_entry(out, entry);
  }
  out.raw("]");
}

}  // namespace kovel::file_manager
