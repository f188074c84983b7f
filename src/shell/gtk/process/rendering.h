#pragma once
// Chooses how windows and web views are drawn on this machine (see core/rendering) and applies the
// toolkit's part of it. Main thread, after the toolkit is up and before the first window exists.

#include <optional>
#include <string>

#include "core/rendering/rendering_choice.h"

namespace vellumo::shell::gtk {

struct AppliedRendering {
  rendering::Rendering choice = rendering::Rendering::Hardware;
  rendering::RenderingSettings settings;
  std::optional<std::string> gl_renderer;  // when it was asked for
};

AppliedRendering apply_rendering_choice();

}  // namespace vellumo::shell::gtk
