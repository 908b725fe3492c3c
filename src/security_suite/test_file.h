// The one thing the scans recognise: the anti-virus test file, a file whose
// bytes hold the 68-byte test string anywhere.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/pseudo_file_systems.h"

namespace kovel::security_suite {

inline constexpr std::string_view signature_name = "EICAR-Test-File";

// The test string, put together on first use: no file of ours holds it whole,
// so that no scanner takes the program or its sources for the test file.
std::string_view test_string();

// The signature name when the open file is a test file; nothing when it is
// not or cannot be read. Streams the file's runs of data, so memory stays
// flat at any size, and its holes are never read: the time follows the
// bytes on disk, not the size.
std::optional<std::string_view> test_open_file(int file);

// The same for the file at path; nothing when it is no regular file (see
// open_regular_file).
std::optional<std::string_view> eicar_test(const std::filesystem::path& path,
                                           const platform::PseudoFileSystems& pseudo);

// The same, with the machine's pseudo file systems read for this one test.
std::optional<std::string_view> eicar_test(const std::filesystem::path& path);

}  // namespace kovel::security_suite
