// Unicode case mapping of UTF-8 text, the same in every locale. Builds on
// ICU's full case mappings (one character may map to several).
#pragma once

#include <string>
#include <string_view>

namespace kovel {

// The text lower-cased character by character with the root locale's
// rules; an ill-formed sequence becomes U+FFFD.
std::string lower_case(std::string_view text);

// The text under full default case folding, for comparing without regard
// to case: "Straße" and "STRASSE" fold alike, and so do final and medial
// sigma. An ill-formed sequence becomes U+FFFD.
std::string fold_case(std::string_view text);

}  // namespace kovel
