// Turning output bytes into text: no character is ever cut between two
// pieces, whatever precedes it, and faults become U+FFFD.
#include <gtest/gtest.h>

#include "terminal/output_text.h"

namespace kovel::terminal {
namespace {

// The held_back count is the number of bytes at the end of the input that are left out of the text
// because they may begin a character.
struct Case {
  const char* what;
  std::string pending;
  std::string text;
  std::size_t held_back;
};

TEST(OutputTextTest, HoldsBackOnlyACharacterThatMayStillComeWhole) {
  const std::string fffd = "\xEF\xBF\xBD";
  // The last bytes decide. After E2 82 one more byte could complete the character, so 2 are held
  // back. 80 can't follow E0, so both bytes are faults at once and nothing is held. Where a
  // literal is split before "a", it is because a hex escape would take that letter as another
  // digit.
  const Case cases[] = {
      {"plain text", "ls -l\r\n", "ls -l\r\n", 0},
      {"a whole euro sign", "\xE2\x82\xAC", "\xE2\x82\xAC", 0},
      {"a euro sign cut after two bytes", "a\xE2\x82", "a", 2},
      {"a euro sign cut after its lead", "a\xE2", "a", 1},
      {"only a lead byte", "\xF0", "", 1},
      {"a four-byte character cut after three", "\xF0\x9F\x98", "", 3},
      {"a lone lead before more text", "\xE2z", fffd + "z", 0},
      {"C0 can never start a character", "a\xC0", "a" + fffd, 0},
      {"FF can never start a character", "a\xFF", "a" + fffd, 0},
      {"a lone continuation byte", "a\x80", "a" + fffd, 0},
      {"an overlong start is no prefix", "\xE0\x80", fffd + fffd, 0},
      {"a surrogate start is no prefix", "\xED\xA0", fffd + fffd, 0},
      {"beyond U+10FFFF is no prefix", "\xF4\x90", fffd + fffd, 0},
      {"a fault before a held-back character",
       "\xFF"
       "a\xE2\x82",
       fffd + "a", 2},
      {"a fault right before a held-back character", "x\x80\xE2", "x" + fffd, 1},
      {"a cut sequence followed by more", "\xE2\x82z\xE2\x82", fffd + "z", 2},
  };
  for (const Case& test : cases) {
    const OutputPiece piece = complete_text(test.pending);
    EXPECT_EQ(piece.text, test.text) << test.what;
    EXPECT_EQ(piece.held_back, test.held_back) << test.what;
  }
}

TEST(OutputTextTest, AtTheEndAHeldBackRemainderIsOneReplacement) {
  EXPECT_EQ(final_text(""), "");
  // However many bytes were held back, the unfinished character gives one U+FFFD, not one for each
  // byte.
  EXPECT_EQ(final_text("\xE2\x82"), "\xEF\xBF\xBD");
  EXPECT_EQ(final_text("\xF0\x9F\x98"), "\xEF\xBF\xBD");
}

TEST(OutputTextTest, ACharacterSplitAnywhereComesWholeInTheNextPiece) {
  const std::string text =
      "a\xE2\x82\xAC"
      "b\xF0\x9F\x98\x80"
      "c\xD9\x85";
  // Tries all 13 cuts of the 12 bytes, with an empty first or second piece at the two ends.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    OutputPiece first = complete_text(text.substr(0, cut));
    // The next piece starts with the bytes held back. For a cut at 2, the first piece is "a" with
    // one byte held, so the rest begins at byte 1.
    const std::string rest = text.substr(cut - first.held_back);
    const OutputPiece second = complete_text(rest);
    EXPECT_EQ(first.text + second.text, text) << cut;
    EXPECT_EQ(second.held_back, 0u) << cut;
  }
}

}  // namespace
}  // namespace kovel::terminal
