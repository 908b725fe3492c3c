#include "terminal/output_text.h"

#include "util/utf8.h"

namespace kovel::terminal {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// A sequence cut short by the end of the bytes, every byte so far in range.
bool is_cut_short(std::string_view rest, const utf8::Sequence& sequence) {
  const auto lead = static_cast<unsigned char>(rest.front());
  return !sequence.well_formed && sequence.bytes == rest.size() && lead >= 0xC2 && lead <= 0xF4;
}

}  // namespace

OutputPiece complete_text(std::string_view pending) {
  OutputPiece piece{{}, 0};
  piece.text.reserve(pending.size());
  while (!pending.empty()) {
    const utf8::Sequence sequence = utf8::read_sequence(pending);
    if (is_cut_short(pending, sequence)) {
      piece.held_back = pending.size();
      break;
    }
    if (sequence.well_formed)
      piece.text.append(pending.substr(0, sequence.bytes));
    else
      piece.text.append(replacement);
    pending.remove_prefix(sequence.bytes);
  }
  return piece;
}

std::string final_text(std::string_view held_back) {
  return held_back.empty() ? std::string() : std::string(replacement);
}

}  // namespace kovel::terminal
