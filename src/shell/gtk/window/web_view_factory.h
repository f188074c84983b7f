#pragma once
// The one maker of the program's web views: each window's view, and the spare made ahead of the
// next window, come from here, so that a view taken from the spare has every setting a view made
// for its window would have. Main thread only.

#include "glib_owners/owners.h"
#include "shell/gtk/support/toolkit.h"

namespace vellumo::shell::gtk {

class AppCore;

struct MadeView {
  glib::GObjectPtr<WebKitWebView> view;  // a reference of its own: the widget is not floating
  glib::GObjectPtr<WebKitUserContentManager> content;
  // The engine has the navigation API, and the page's frame listener is installed.
  bool frames_enabled = false;
  bool devtools = false;
};

// A view on the application's network session with the drawing choice, the test build's capture
// devices and the frame listener. It loads nothing: a window's first load is its real page.
MadeView make_web_view(AppCore& core, bool devtools);

}  // namespace vellumo::shell::gtk
