// The language the installer ran in, which it leaves in the registry under
// the maker's key as a Windows language identifier. It is read through the
// program "reg", which only Windows has; elsewhere the answer is none.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovel::app {

// "fa", "en" or "ar"; empty when there is none.
std::string installer_language();

// The pieces of the lookup, each on its own.

// The makers whose keys are read, in order: the publisher when there is
// one, then the identifier's second dot-separated part when it has a dot.
std::vector<std::string> maker_names(std::optional<std::string_view> publisher, std::string_view identifier);

// The language under the first maker's key whose value reads as a number.
std::string installer_language_of(std::span<const std::string> makers, std::string_view product_name);

// The last word of what "reg query" printed, as an unsigned 32-bit decimal
// number with at most one leading "+".
std::optional<std::uint32_t> language_identifier(std::string_view reg_output);

// The code for the identifier's primary language; empty for one we have no code for.
std::string language_code(std::uint32_t language_identifier);

}  // namespace kovel::app
