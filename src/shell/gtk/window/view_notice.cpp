/*
 * Puts a notice drawn by GTK over a window's web view: the layer wraps the view in an overlay,
 * show stacks a sheet with a message and one button on top of it, and a click on the button hides
 * the sheet before the notice's action runs. At most one notice shows, as show first takes away
 * any earlier one.
 */
#include "shell/gtk/window/view_notice.h"

namespace vellumo::shell::gtk {

NoticeLayer::NoticeLayer(GtkWidget* view)
    : overlay_(glib::GObjectPtr<GtkOverlay>::ref(GTK_OVERLAY(gtk_overlay_new()))) {
  tk::set_child(GTK_WIDGET(overlay_.get()), view);
}

void NoticeLayer::show(ViewNotice notice) {
  // hide disconnects the earlier button and drops its action, so an action of the replaced notice
  // can never run.
  hide();
  // An opaque sheet over the whole view: the page below it is stale and must not look alive.
  GtkWidget* sheet = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  tk::add_class(sheet, "view");
  gtk_widget_set_hexpand(sheet, TRUE);
  gtk_widget_set_vexpand(sheet, TRUE);
  gtk_widget_set_halign(sheet, GTK_ALIGN_FILL);
  gtk_widget_set_valign(sheet, GTK_ALIGN_FILL);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
  gtk_widget_set_vexpand(column, TRUE);
  GtkWidget* message = gtk_label_new(notice.message.c_str());
  tk::label_wrap(message);
  tk::add_class(message, "title-2");
  GtkWidget* button = gtk_button_new_with_label(notice.action_label.c_str());
  tk::add_class(button, "suggested-action");
  gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
  tk::box_append(column, message);
  tk::box_append(column, button);
  tk::box_append(sheet, column);

  tk::overlay_add(overlay_.get(), sheet);
  // notice_ is what hide and showing go by: non-null exactly while a sheet is in the overlay.
  notice_ = sheet;
  action_ = std::move(notice.on_action);
  // The connection is kept so that hide can cut it before the sheet leaves the overlay.
  clicked_ = glib::SignalConnection(button, "clicked", G_CALLBACK(on_clicked), this);
  gtk_widget_grab_focus(button);
}

void NoticeLayer::hide() {
  if (notice_ == nullptr)
    return;
  clicked_.disconnect();
  tk::overlay_remove(overlay_.get(), notice_);
  notice_ = nullptr;
  action_ = nullptr;
}

void NoticeLayer::on_clicked(GtkButton*, gpointer self) {
  auto* layer = static_cast<NoticeLayer*>(self);
  // The action may show another notice; it is taken out before it runs.
  std::function<void()> action = std::move(layer->action_);
  // Hiding before the action runs means a notice that the action shows stays up; hiding after it
  // would remove that new notice at once.
  layer->hide();
  if (action)
    action();
}

}  // namespace vellumo::shell::gtk
