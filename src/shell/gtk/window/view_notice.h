#pragma once
// A notice of the program's own over a window's web view: a message and one button, drawn by GTK,
// so that it shows when no web content process can draw anything. Main thread only.

#include <functional>
#include <memory>

#include "glib_owners/owners.h"
#include "shell/gtk/support/toolkit.h"
#include "shell/types.h"

namespace vellumo::shell::gtk {

// The place over a web view where a notice shows, and the notice shown there, if any.
class NoticeLayer {
 public:
  // `view` becomes the layer's child; the layer's widget takes the view's place in the window.
  explicit NoticeLayer(GtkWidget* view);
  NoticeLayer(const NoticeLayer&) = delete;
  NoticeLayer& operator=(const NoticeLayer&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(overlay_.get()); }
  // Covers the view with `notice`, in place of one already shown, and gives its button the
  // keyboard focus: keys then reach the notice and the window, not a web view whose page is gone.
  void show(ViewNotice notice);
  // Takes the notice away, if one shows; its action does not run.
  void hide();
  bool showing() const { return notice_ != nullptr; }

 private:
  static void on_clicked(GtkButton* button, gpointer self);

  glib::GObjectPtr<GtkOverlay> overlay_;
  GtkWidget* notice_ = nullptr;  // owned by the overlay while it shows
  std::function<void()> action_;
  glib::SignalConnection clicked_;
};

}  // namespace vellumo::shell::gtk
