#include "signin/signin_log.h"

#include <fmt/format.h>

#include <cstdio>

namespace kovel::signin {

void log_signin(std::string_view message) { fmt::print(stderr, "[kovel-signin] {}\n", message); }

}  // namespace kovel::signin
