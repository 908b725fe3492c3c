// The application context: everything the shell stands on, built once at
// start-up from constants and read-only afterwards.
#pragma once

#include <optional>
#include <string>

#include "config/access_table.h"
#include "config/assets.h"
#include "config/package_info.h"
#include "util/result.h"

namespace kovel::config {

// The shell settings this program sets or reads; every other setting is the
// shell's default and has no member here.
struct Configuration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::optional<std::string> publisher;  // none in this build
  bool global_page_api = true;
  std::optional<std::string> content_security_policy;  // none: served pages get no policy header
  bool asset_protocol = false;                         // pages cannot read files from the disk through the shell
};

// The default window icon is config::default_icon_rgba, a constant.
struct ApplicationContext {
  Configuration configuration;
  AssetProvider assets;
  PackageInfo package;
  AccessTable access;
};

// Fails only when a compiled-in text does not read (a version or a pattern).
Result<ApplicationContext> generated_context();

}  // namespace kovel::config
