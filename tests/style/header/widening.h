// A finding that clang-tidy reports in a header only.
#pragma once

#include <cstddef>

inline constexpr std::size_t planted_limit = 8 * 1024 * 1024;
