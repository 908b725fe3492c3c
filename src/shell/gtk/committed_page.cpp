/*
 * Remembers the address of the committed page and derives the origin of its calls from it, with
 * about:blank standing in when there is none.
 */
#include "shell/gtk/committed_page.h"

namespace kovel::shell::gtk {
namespace {

bool same_server(const url::Url& a, const url::Url& b) {
  return a.scheme() == b.scheme() && a.has_host() == b.has_host() && a.hostname() == b.hostname() &&
         a.port_number() == b.port_number();
}

}  // namespace

void CommittedPage::committed(std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed) {
    page_.reset();
    return;
  }
  page_ = std::move(parsed).value();
}

void CommittedPage::address_changed(std::string_view address) {
  if (!page_) return;
  auto parsed = url::parse(address);
  // A change to another server is ignored, so calls keep the committed page's origin until the
  // next commit.
  if (parsed && same_server(*page_, *parsed)) page_ = std::move(parsed).value();
}

config::CallOrigin CommittedPage::origin() const {
  if (page_) return config::call_origin_of(*page_);
  return config::call_origin_of(url::parse("about:blank").value());
}

}  // namespace kovel::shell::gtk
