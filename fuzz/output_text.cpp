// The terminal's text cutter: output cut into pieces anywhere, each piece
// joined to the bytes held back before it, gives the text of the whole
// output decoded at once.
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "terminal/output_text.h"
#include "util/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kovel::fuzz::require;
  namespace terminal = kovel::terminal;
  if (size == 0) return 0;
  // The first byte says how many cuts; each following byte, the length of a piece.
  const std::size_t cuts = std::min<std::size_t>(data[0] % 8, size - 1);
  const std::vector<std::uint8_t> lengths(data + 1, data + 1 + cuts);
  const std::string_view output = kovel::fuzz::as_text(data + 1 + cuts, size - 1 - cuts);

  std::string streamed;
  std::string held;
  std::string_view rest = output;
  for (std::size_t i = 0; i <= lengths.size(); ++i) {
    const std::size_t length = i < lengths.size() ? std::min<std::size_t>(lengths[i], rest.size()) : rest.size();
    const std::string pending = held + std::string(rest.substr(0, length));
    rest.remove_prefix(length);
    const terminal::OutputPiece piece = terminal::complete_text(pending);
    require(piece.held_back <= 3 && piece.held_back <= pending.size(), "more held back than a character's start");
    require(kovel::utf8::is_valid(piece.text), "a piece's text is not UTF-8");
    streamed += piece.text;
    held = pending.substr(pending.size() - piece.held_back);
  }
  streamed += terminal::final_text(held);
  require(streamed == kovel::utf8::replace_invalid(output), "cut output reads otherwise than the whole");
  return 0;
}
