/*
 * Wraps the compiled-in pixels as a 64 by 64 RGBA icon.
 */
#include "core/config/window_icon.h"

namespace vellumo::config {

WindowIcon default_window_icon() {
  return WindowIcon{64, 64, detail::window_icon_rgba()};
}

}  // namespace vellumo::config
