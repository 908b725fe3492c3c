/*
 * Gathers constants, embedded assets, package information and the resolved access table into one
 * context, passing on the first error from the last two.
 */
#include "config/app_context.h"

#include "config/build_settings.h"

namespace kovel::config {

Result<ApplicationContext> generated_context() {
  // The values are positional and must follow the member order of Configuration; the two empty
  // ones are publisher and content_security_policy.
  Configuration configuration{std::string(product_name),
                              std::string(version),
                              std::string(identifier),
                              std::nullopt,
                              true,
                              std::nullopt,
                              false};
  AssetProvider assets(embedded_asset_table());
  auto package = package_info();
  if (!package) return error(package.error());
  auto access = build_access_table();
  if (!access) return error(access.error());
  return ApplicationContext{std::move(configuration), std::move(assets), std::move(package).value(),
                            std::move(access).value()};
}

}  // namespace kovel::config
