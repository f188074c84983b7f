#include "shell/gtk/process/rendering.h"

#include <epoxy/gl.h>

#include "glib_owners/owners.h"
#include "shell/gtk/support/text.h"
#include "shell/gtk/support/toolkit.h"

namespace vellumo::shell::gtk {
namespace {

// The renderer string of a GL context made the way the toolkit makes its own; nothing when the
// display has no GL. The context is released before the first window exists.
std::optional<std::string> gl_renderer() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr)
    return std::nullopt;
  GError* error = nullptr;
#ifdef VELLUMO_GTK4
  GdkGLContext* raw = gdk_display_create_gl_context(display, &error);
#else
  // GTK 3 makes its GL contexts for a window; the screen's root window stands for every window.
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  GdkGLContext* raw = root != nullptr ? gdk_window_create_gl_context(root, &error) : nullptr;
#endif
  if (raw == nullptr) {
    g_clear_error(&error);
    return std::nullopt;
  }
  glib::GObjectPtr<GdkGLContext> context = glib::GObjectPtr<GdkGLContext>::adopt(raw);
  if (!gdk_gl_context_realize(context.get(), &error)) {
    g_clear_error(&error);
    return std::nullopt;
  }
  gdk_gl_context_make_current(context.get());
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::optional<std::string> renderer;
  if (text != nullptr)
    renderer = std::string(text);
  gdk_gl_context_clear_current();
  return renderer;
}

}  // namespace

AppliedRendering apply_rendering_choice() {
  AppliedRendering applied;
  applied.choice = rendering::choose_rendering(env(rendering::kOverrideVariable), [&] {
    applied.gl_renderer = gl_renderer();
    return applied.gl_renderer;
  });
  bool engine_variable_set = false;
  for (const char* name : rendering::kEngineCompositingVariables)
    engine_variable_set = engine_variable_set || env(name).has_value();
  applied.settings = rendering::settings_for(
      applied.choice, env(rendering::kToolkitRendererVariable).has_value(), engine_variable_set);
  // The toolkit reads its renderer from the environment when the first window is realized; there
  // is no call for it. Only the toolkit's own threads run at this point, and none of them reads
  // the environment.
  if (applied.settings.cairo_renderer)
    g_setenv(rendering::kToolkitRendererVariable, "cairo", TRUE);
  return applied;
}

}  // namespace vellumo::shell::gtk
