// Walking folders for test files: the whole tree below a root, or the top
// level of one folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovel::security_suite {

struct ScanTally {
  std::uint64_t scanned = 0;
  nlohmann::json hits = nlohmann::json::array();  // {"path", "signature"}, in the order met
};

// Every path below root that is no folder is counted and tested, at any
// depth; links to folders are followed, but no folder is entered twice, so
// a cycle of links ends. A path that cannot be examined counts as a file.
// Nothing on a pseudo file system (proc, sysfs, devtmpfs, ...) is entered or
// read, also where a link leads there.
void scan_tree(const std::filesystem::path& root, ScanTally& tally);

// Every entry directly in folder is counted and tested; sub-folders are
// counted but not entered. Nothing when folder is no folder or cannot be listed.
void scan_top_level(const std::filesystem::path& folder, ScanTally& tally);

// A path as JSON text, with what is not UTF-8 replaced.
std::string path_text(const std::filesystem::path& path);

}  // namespace kovel::security_suite
