// A one-pass JSON reader for the texts that pages send, download chunks
// among them: a long string costs one scan and one copy. It takes only what
// it reads exactly as the careful reader does, and leaves the rest to it.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kovel::shell {

// The value of a whole JSON text; none when the text is not JSON, or holds a
// number with a fraction or an exponent, a "-0", a byte order mark or
// containers nested deeper than 64 levels.
std::optional<nlohmann::json> read_quickly(std::string_view text);

}  // namespace kovel::shell
