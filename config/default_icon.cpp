#include "config/default_icon.h"

#include "embedded/window_icon.h"

namespace kovel::config {

// The build checks that the file holds exactly these bytes.
const std::span<const std::uint8_t, default_icon_bytes> default_icon_rgba{embedded::window_icon_default,
                                                                          default_icon_bytes};

}  // namespace kovel::config
