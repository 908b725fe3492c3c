// Small file helpers for the tests of the shared directory.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kovel::signin_test {

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kovel::signin_test
