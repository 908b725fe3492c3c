// The page that a webview's calls come from: the document it shows, not one
// it has only begun to load. A page that starts a load of a trusted address
// and calls at once must still be judged by its own address.
#pragma once

#include <optional>
#include <string_view>

#include "config/access_table.h"
#include "util/url.h"

namespace kovel::shell::gtk {

class CommittedPage {
 public:
  // A new document now fills the webview.
  void committed(std::string_view address);
  // The webview's address changed without a new document (yet): a load that
  // has only begun, or a move within the same document, which keeps the
  // scheme, host and port.
  void address_changed(std::string_view address);

  // Before the first document, or for an address that does not parse: an
  // origin that no grant covers.
  config::CallOrigin origin() const;

 private:
  std::optional<url::Url> page_;
};

}  // namespace kovel::shell::gtk
