#pragma once
// How windows and web views are drawn. With a real GPU the toolkit's and the engine's defaults
// stand. Where GL runs in software (virtual machines, remote desktops, machines without a GPU),
// accelerated drawing only costs memory: the toolkit then draws with cairo and the engine
// composites without GL. Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace vellumo::rendering {

// The program's own switch: "software" or "hardware" forces that choice; anything else is ignored.
inline constexpr const char* kOverrideVariable = "VELLUMO_RENDERING";
// The toolkit's and the engine's own switches: whoever set them has decided already.
inline constexpr const char* kToolkitRendererVariable = "GSK_RENDERER";
inline constexpr const char* kEngineCompositingVariables[] = {"WEBKIT_DISABLE_COMPOSITING_MODE",
                                                              "WEBKIT_FORCE_COMPOSITING_MODE"};

enum class Rendering { Hardware, Software };

// Mesa's software rasterizers by the names they give as GL renderer.
bool is_software_renderer(std::string_view gl_renderer);

// The override wins; otherwise the GL renderer decides, and no GL at all counts as software.
// `gl_renderer` is only asked for when the override does not decide.
template <class RendererProbe>
Rendering choose_rendering(const std::optional<std::string>& override_value,
                           RendererProbe&& gl_renderer);

struct RenderingSettings {
  bool cairo_renderer = false;          // set the toolkit's renderer to cairo
  bool never_accelerate_views = false;  // web views' hardware-acceleration policy "never"
  friend bool operator==(const RenderingSettings&, const RenderingSettings&) = default;
};

// What to change, leaving alone what the user set in the toolkit's or the engine's own variables.
RenderingSettings settings_for(Rendering rendering, bool user_set_toolkit_renderer,
                               bool user_set_engine_compositing);

std::optional<Rendering> parse_override(const std::optional<std::string>& value);

template <class RendererProbe>
Rendering choose_rendering(const std::optional<std::string>& override_value,
                           RendererProbe&& gl_renderer) {
  if (std::optional<Rendering> forced = parse_override(override_value))
    return *forced;
  std::optional<std::string> renderer = gl_renderer();
  if (!renderer || is_software_renderer(*renderer))
    return Rendering::Software;
  return Rendering::Hardware;
}

}  // namespace vellumo::rendering
