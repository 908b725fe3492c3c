// Making and renaming single entries. Nothing here ever replaces an entry
// that is already there, whoever put it there in the meantime.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace kovel::file_manager {

// Creates every missing folder of path, path included; one that exists
// already is fine when it is a folder.
Result<void> make_folders(std::string_view path);

// make_folders for the folder that holds the path, when it names one.
Result<void> make_parent_folders(std::string_view path);

// A new empty file at exactly path.
Result<void> create_file(std::string_view path);

// A new folder at exactly path, with every missing folder above it; fails
// when path exists.
Result<void> create_folder(std::string_view path);

// Renames from to `to`, failing when anything is at `to`. Where the file
// system refuses the kernel's no-replace flag: a new link and the old one
// removed for a file, a checked rename for a folder.
Result<void> rename_no_replace(std::string_view from, std::string_view to);

// The name holds none of / \ : * ? " < > | nor a NUL, and is not empty.
bool is_acceptable_name(std::string_view name);

// fm_rename's work: {path} of the entry under its new name in the same folder.
Result<std::string> rename_entry(std::string_view path, std::string_view name);

}  // namespace kovel::file_manager
