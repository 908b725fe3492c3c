// Serializing a URL record: href, origin and the component getters.
#include <charconv>

#include "util/url.h"
#include "util/url_detail.h"

namespace kovel::url {
namespace {

void append_port(std::string& out, std::uint16_t port) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, port).ptr;
  out += ':';
  out.append(digits, end);
}

}  // namespace

bool Url::is_special() const { return detail::is_special_scheme(scheme_); }

std::string Url::href() const {
  std::string out;
  out.reserve(scheme_.size() + username_.size() + password_.size() + path_.size() + 16 + (host_ ? host_->size() : 0) +
              (query_ ? query_->size() : 0) + (fragment_ ? fragment_->size() : 0));
  out += scheme_;
  out += ':';
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      out += '@';
    }
    out += *host_;
    if (port_) append_port(out, *port_);
  } else if (!opaque_path_ && path_.starts_with("//")) {
    // Keeps an empty first segment from reading back as an authority.
    out += "/.";
  }
  out += path_;
  if (query_) {
    out += '?';
    out += *query_;
  }
  if (fragment_) {
    out += '#';
    out += *fragment_;
  }
  return out;
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    auto inner = parse(path_);
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (!is_special() || scheme_ == "file") return "null";
  return scheme_ + "://" + host();
}

std::string Url::protocol() const { return scheme_ + ':'; }

std::string Url::host() const {
  if (!host_) return {};
  std::string out = *host_;
  if (port_) append_port(out, *port_);
  return out;
}

std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::search() const { return query_ && !query_->empty() ? '?' + *query_ : std::string(); }

std::string Url::hash() const { return fragment_ && !fragment_->empty() ? '#' + *fragment_ : std::string(); }

}  // namespace kovel::url
