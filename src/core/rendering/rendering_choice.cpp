/*
 * Detects Mesa's software GL by a substring of the lower-cased renderer name, parses the override
 * by exact match, and turns a choice into the settings to apply.
 */
#include "core/rendering/rendering_choice.h"

#include "core/support/ascii.h"

namespace vellumo::rendering {

bool is_software_renderer(std::string_view gl_renderer) {
  // "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer" (swrast).
  const std::string name = ascii_lower(gl_renderer);
  for (std::string_view marker : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (name.find(marker) != std::string::npos)
      return true;
  }
  return false;
}

std::optional<Rendering> parse_override(const std::optional<std::string>& value) {
  // Case-sensitive: "Software" or an absent value gives nullopt.
  if (value == "software")
    return Rendering::Software;
  if (value == "hardware")
    return Rendering::Hardware;
  return std::nullopt;
}

RenderingSettings settings_for(Rendering rendering, bool user_set_toolkit_renderer,
                               bool user_set_engine_compositing) {
  if (rendering == Rendering::Hardware)
    return {};
  // Software changes only what the user left unset; for example, with GSK_RENDERER set,
  // cairo_renderer stays false.
  return RenderingSettings{!user_set_toolkit_renderer, !user_set_engine_compositing};
}

}  // namespace vellumo::rendering
