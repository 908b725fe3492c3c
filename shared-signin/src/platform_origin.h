// The https origin of the platform's web application (no trailing slash):
// every sign-in endpoint and the session hand-off address begin with it.
#pragma once

#include <string>

#include "config/build_settings.h"

namespace kovel::shared_signin {

inline std::string platform_origin() { return "https://" + std::string(config::web_host); }

}  // namespace kovel::shared_signin
