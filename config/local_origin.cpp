#include "config/local_origin.h"

#include <fmt/format.h>

namespace kovel::config {

std::string local_page_address(std::string_view page) {
  return fmt::format("{}://{}/{}", local_scheme, local_host, page);
}

bool is_local_page(const url::Url& page) { return page.scheme() == local_scheme && page.hostname() == local_host; }

}  // namespace kovel::config
