#include "signin/signin_switch.h"

#include <cstdlib>
#include <string_view>

#include "util/unicode_text.h"
#include "util/utf8.h"

namespace kovel::signin {

bool shared_signin_enabled() {
  const char* value = std::getenv("KOVEL_SHARED_SIGNIN");
  if (!value || !utf8::is_valid(value)) return true;
  return trim_white_space(value) != "0";
}

}  // namespace kovel::signin
