#include "shell/gtk/window/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include "shell/gtk/support/toolkit.h"
#ifdef VELLUMO_GTK4
#include <gdk/x11/gdkx.h>
#else
#include <gdk/gdkx.h>
#endif

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace vellumo::shell::gtk {
namespace {

struct X11Window {
  Display* display = nullptr;
  ::Window xid = 0;
};

std::optional<X11Window> x11_window(GtkWindow* window) {
#ifdef VELLUMO_GTK4
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface))
    return std::nullopt;
  GdkDisplay* display = gdk_surface_get_display(surface);
  return X11Window{gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface)};
#else
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface == nullptr || !GDK_IS_X11_WINDOW(surface))
    return std::nullopt;
  GdkDisplay* display = gdk_window_get_display(surface);
  return X11Window{gdk_x11_display_get_xdisplay(display), gdk_x11_window_get_xid(surface)};
#endif
}

}  // namespace

void set_window_icon(GtkWindow* window, const WindowIconImage& icon) {
  std::optional<X11Window> x = x11_window(window);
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
    data.push_back((a << 24) | (r << 16) | (g << 8) | b);
  }
  Atom net_wm_icon = XInternAtom(x->display, "_NET_WM_ICON", False);
  XChangeProperty(x->display, x->xid, net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
}

namespace {

// The window manager's frame around the window (left, right, top, bottom), or none without a
// window manager or before it has framed the window.
std::optional<std::array<long, 4>> frame_extents(const X11Window& x) {
  Atom extents = XInternAtom(x.display, "_NET_FRAME_EXTENTS", True);
  if (extents == None)
    return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x.display, x.xid, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) != Success) {
    return std::nullopt;
  }
  std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
  if (type != XA_CARDINAL || format != 32 || count != 4 || data == nullptr)
    return std::nullopt;
  const auto* v = reinterpret_cast<const long*>(data);
  return std::array<long, 4>{v[0], v[1], v[2], v[3]};
}

}  // namespace

// The outer position is that of the frame's upper-left corner, decorations included, which is
// also where a move request with the window's (north-west) gravity puts the frame: what is read
// here can be given back to x11_move unchanged.
Result<PhysicalPosition> x11_outer_position(GtkWindow* window) {
  std::optional<X11Window> x = x11_window(window);
  if (!x)
    return fail(Error{"window position is not available on this display"});
  int rx = 0, ry = 0;
  ::Window child = 0;
  XTranslateCoordinates(x->display, x->xid, DefaultRootWindow(x->display), 0, 0, &rx, &ry, &child);
  if (auto frame = frame_extents(*x)) {
    rx -= static_cast<int>((*frame)[0]);
    ry -= static_cast<int>((*frame)[2]);
  }
  return PhysicalPosition{rx, ry};
}

bool x11_resize(GtkWindow* window, PhysicalSize size) {
  std::optional<X11Window> x = x11_window(window);
  if (!x || size.width == 0 || size.height == 0)
    return false;
  XResizeWindow(x->display, x->xid, size.width, size.height);
  XFlush(x->display);
  return true;
}

Result<void> x11_move(GtkWindow* window, PhysicalPosition position) {
  std::optional<X11Window> x = x11_window(window);
  if (!x)
    return fail(Error{"window position is not available on this display"});
  XMoveWindow(x->display, x->xid, position.x, position.y);
  XFlush(x->display);
  return Ok{};
}

}  // namespace vellumo::shell::gtk
