// Turning a terminal's output bytes into text for the pages, never cutting
// a character between two pieces: a character whose last bytes have not
// come yet waits for them, whatever came before it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kovel::terminal {

struct OutputPiece {
  std::string text;       // every ill-formed sequence replaced by U+FFFD
  std::size_t held_back;  // the trailing bytes that may still become a character
};

// The text of the pending bytes up to a trailing incomplete sequence (at
// most 3 bytes that are a valid start of a character), which is held back.
OutputPiece complete_text(std::string_view pending);

// What the held-back bytes become when the output ends: one U+FFFD, as a
// decoder gives at the end of a stream; nothing when there are none.
std::string final_text(std::string_view held_back);

}  // namespace kovel::terminal
