/*
 * Sets a GTK window's icon, reads its screen position and moves it, working directly on the X11
 * window behind it. Each public function first resolves the window to its X display and window id
 * through x11_window. When there is no X11 surface, the icon call does nothing and the position
 * calls return an error.
 */
#include "shell/gtk/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <vector>

namespace vellumo::shell::gtk {
namespace {

struct X11Window {
  Display* display = nullptr;
  ::Window xid = 0;
};

// Gives nothing when the window has no surface yet or its surface is not an X11 one.
std::optional<X11Window> x11_window(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface))
    return std::nullopt;
  GdkDisplay* display = gdk_surface_get_display(surface);
  return X11Window{gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface)};
}

}  // namespace

void set_window_icon(GtkWindow* window, const WindowIconImage& icon) {
  std::optional<X11Window> x = x11_window(window);
  // The pixel data must hold exactly four bytes per pixel: a 16×16 icon needs 1024 bytes. Any
  // other size leaves the icon unchanged.
  if (!x || icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != static_cast<size_t>(icon.width) * icon.height * 4) {
    return;
  }
  // _NET_WM_ICON is width, height, then ARGB pixels, each in a "long" of format 32.
  std::vector<unsigned long> data;
  data.reserve(2 + static_cast<size_t>(icon.width) * icon.height);
  data.push_back(icon.width);
  data.push_back(icon.height);
  for (size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
    unsigned long r = icon.rgba[i], g = icon.rgba[i + 1], b = icon.rgba[i + 2],
                  a = icon.rgba[i + 3];
    // Packs straight RGBA bytes into ARGB order: r=0x11, g=0x22, b=0x33, a=0xFF becomes
    // 0xFF112233.
    data.push_back((a << 24) | (r << 16) | (g << 8) | b);
  }
  Atom net_wm_icon = XInternAtom(x->display, "_NET_WM_ICON", False);
  XChangeProperty(x->display, x->xid, net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
}

Result<PhysicalPosition> x11_outer_position(GtkWindow* window) {
  std::optional<X11Window> x = x11_window(window);
  if (!x)
    return fail(Error{"window position is not available on this display"});
  int rx = 0, ry = 0;
  ::Window child = 0;
  // Translating the window's origin (0,0) into root-window coordinates gives its position on the
  // screen.
  XTranslateCoordinates(x->display, x->xid, DefaultRootWindow(x->display), 0, 0, &rx, &ry, &child);
  return PhysicalPosition{rx, ry};
}

Result<void> x11_move(GtkWindow* window, PhysicalPosition position) {
  std::optional<X11Window> x = x11_window(window);
  if (!x)
    return fail(Error{"window position is not available on this display"});
  XMoveWindow(x->display, x->xid, position.x, position.y);
  // Flushes so the move request leaves Xlib's output buffer now.
  XFlush(x->display);
  return Ok{};
}

}  // namespace vellumo::shell::gtk
