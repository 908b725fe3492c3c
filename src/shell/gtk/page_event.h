// The script that hands one shell event to the listeners of a page, through
// the page interface that the bridge script defines.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"
#include "util/url.h"

namespace kovel::shell::gtk {

class PageEventScript {
 public:
  // Fails when the name is not an event name.
  static Result<PageEventScript> make(std::string_view event, const nlohmann::ordered_json& payload);

  // The script for a page of that origin, as engine_origin writes it: the
  // page's bridge drops the event in a document of any other.
  std::string for_origin(std::string_view origin) const;

 private:
  PageEventScript() = default;

  std::string after_origin_;  // the event's name and payload, and the call's end
};

// The page's origin as the engine writes it, which is what the page reads
// as its location's origin; "null" for an opaque one.
std::string engine_origin(const url::Url& page);

}  // namespace kovel::shell::gtk
