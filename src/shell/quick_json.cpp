#include "shell/quick_json.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "shell/utf16_escape.h"
#include "util/utf8.h"

namespace kovel::shell {
namespace {

using nlohmann::json;

constexpr std::size_t max_depth = 64;

bool is_plain(unsigned char byte) { return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\'; }

// Past the string bytes that are copied as they are: printable ASCII other
// than the quote and the backslash.
const char* skip_plain(const char* at, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                         _mm_cmpeq_epi8(_mm_min_epu8(bytes, last_control), bytes));
    // The high bit of a byte marks the non-ASCII ones.
    const int found = _mm_movemask_epi8(special) | _mm_movemask_epi8(bytes);
    if (found != 0) return at + __builtin_ctz(static_cast<unsigned>(found));
  }
#endif
  while (at != end && is_plain(static_cast<unsigned char>(*at))) ++at;
  return at;
}

void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

class QuickReader {
 public:
  explicit QuickReader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  std::optional<json> document() {
    json value;
    skip_space();
    if (!read_value(value, 0)) return std::nullopt;
    skip_space();
    if (at_ != end_) return std::nullopt;
    return value;
  }

 private:
  void skip_space() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
  }

  bool take(char symbol) {
    skip_space();
    if (at_ == end_ || *at_ != symbol) return false;
    ++at_;
    return true;
  }

  bool read_value(json& out, std::size_t depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{':
        return read_object(out, depth + 1);
      case '[':
        return read_array(out, depth + 1);
      case '"': {
        std::string text;
        if (!read_string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        return read_word("true", out, true);
      case 'f':
        return read_word("false", out, false);
      case 'n':
        return read_word("null", out, nullptr);
      default:
        return read_integer(out);
    }
  }

  bool read_object(json& out, std::size_t depth) {
    out = json::object();
    return read_items('}', depth, [&] {
      std::string key;
      if (at_ == end_ || *at_ != '"' || !read_string(key) || !take(':')) return false;
      skip_space();
      json member;
      if (!read_value(member, depth)) return false;
      out[std::move(key)] = std::move(member);  // the last of a repeated key holds, as with the careful reader
      return true;
    });
  }

  bool read_array(json& out, std::size_t depth) {
    out = json::array();
    return read_items(']', depth, [&] {
      json item;
      if (!read_value(item, depth)) return false;
      out.push_back(std::move(item));
      return true;
    });
  }

  // From the opening bracket to `close`: the items, each read by
  // `read_item`, separated by commas.
  template <class ReadItem>
  bool read_items(char close, std::size_t depth, ReadItem read_item) {
    if (depth > max_depth) return false;
    ++at_;
    if (take(close)) return true;
    do {
      skip_space();
      if (!read_item()) return false;
    } while (take(','));
    return take(close);
  }

  template <class Value>
  bool read_word(std::string_view word, json& out, Value value) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
    at_ += word.size();
    out = value;
    return true;
  }

  // Whole numbers only, as the careful reader types them: unsigned when not
  // negative, signed when negative.
  bool read_integer(json& out) {
    const bool negative = *at_ == '-';
    if (negative) ++at_;
    if (at_ == end_ || *at_ < '0' || *at_ > '9') return false;
    std::uint64_t magnitude = 0;
    if (*at_ == '0') {
      ++at_;
      if (negative) return false;
    } else {
      for (; at_ != end_ && *at_ >= '0' && *at_ <= '9'; ++at_) {
        const auto digit = static_cast<std::uint64_t>(*at_ - '0');
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
      }
    }
    if (at_ != end_ && (*at_ == '.' || *at_ == 'e' || *at_ == 'E' || (*at_ >= '0' && *at_ <= '9'))) return false;
    if (!negative) {
      out = magnitude;
      return true;
    }
    constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
    if (magnitude > most_negative) return false;
    out = magnitude == most_negative ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
    return true;
  }

  // From the opening quote. Plain bytes are scanned and copied a window at
  // a time, so that each is read from memory once.
  bool read_string(std::string& out) {
    constexpr std::ptrdiff_t window = 4096;
    ++at_;
    bool long_string = false;
    for (;;) {
      const char* window_end = at_ + std::min(window, end_ - at_);
      const char* stop = skip_plain(at_, window_end);
      if (stop == window_end && !long_string) {
        // Room for the rest of the text at once, rather than a copy at every
        // doubling; what it does not take is given back at the end.
        long_string = true;
        out.reserve(out.size() + static_cast<std::size_t>(end_ - at_));
      }
      out.append(at_, stop);
      at_ = stop;
      if (at_ == end_) return false;
      if (at_ == window_end) continue;
      const auto byte = static_cast<unsigned char>(*at_);
      if (byte == '"') {
        ++at_;
        if (long_string && out.capacity() - out.size() > static_cast<std::size_t>(window)) out.shrink_to_fit();
        return true;
      }
      if (byte < 0x20) return false;
      if (byte == '\\') {
        if (!read_escape(out)) return false;
        continue;
      }
      const utf8::Sequence sequence = utf8::read_sequence(std::string_view(at_, static_cast<std::size_t>(end_ - at_)));
      if (!sequence.well_formed) return false;
      out.append(at_, sequence.bytes);
      at_ += sequence.bytes;
    }
  }

  bool read_escape(std::string& out) {
    if (end_ - at_ < 2) return false;
    const char symbol = at_[1];
    at_ += 2;
    switch (symbol) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    std::uint32_t code = 0;
    if (!read_hex(code) || is_low_surrogate(code)) return false;
    if (is_high_surrogate(code)) {
      std::uint32_t low = 0;
      if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
      at_ += 2;
      if (!read_hex(low) || !is_low_surrogate(low)) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, code);
    return true;
  }

  bool read_hex(std::uint32_t& code) {
    if (end_ - at_ < 4) return false;
    const auto unit = utf16_unit(std::string_view(at_, 4));
    if (!unit) return false;
    code = *unit;
    at_ += 4;
    return true;
  }

  const char* at_;
  const char* const end_;
};

}  // namespace

std::optional<json> read_quickly(std::string_view text) { return QuickReader(text).document(); }

}  // namespace kovel::shell
