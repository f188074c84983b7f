/*
 * Keeps a strip of download rows on a window's overlay in step with the last call to show. The
 * constructor builds a hidden revealer around a bar that holds a vertical list and a close button.
 * show matches the new rows to the kept ones by id: it drops the missing, rebuilds those whose
 * state changed, makes the new ones, puts them all in the given order and refreshes their text,
 * bar and actions. Button handlers copy their callback before calling it, because that callback
 * may call show again.
 */
#include "shell/gtk/downloads/download_strip.h"

#include <utility>
#include <vector>

namespace vellumo::shell::gtk {

// The overlay and the revealer are both held through GObjectPtr for the layer's life; every other
// widget belongs to the revealer's tree.
DownloadStripLayer::DownloadStripLayer(GtkOverlay* overlay)
    : overlay_(glib::GObjectPtr<GtkOverlay>::ref(overlay)),
      revealer_(glib::GObjectPtr<GtkWidget>::ref(gtk_revealer_new())) {
  GtkWidget* revealer = revealer_.get();
  // Faded in where it stays: a strip that slid up carried its buttons away from where they were
  // seen, so a press aimed at "Öffnen" as it appeared landed on the strip's margin below and
  // opened nothing.
  gtk_revealer_set_transition_type(GTK_REVEALER(revealer), GTK_REVEALER_TRANSITION_TYPE_CROSSFADE);
  gtk_widget_set_valign(revealer, GTK_ALIGN_END);
  gtk_widget_set_halign(revealer, GTK_ALIGN_FILL);

  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  tk::add_class(bar, "background");
  tk::add_class(bar, "frame");
  list_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_widget_set_hexpand(list_, TRUE);
  gtk_widget_set_margin_start(list_, 12);
  gtk_widget_set_margin_top(list_, 6);
  gtk_widget_set_margin_bottom(list_, 6);
  GtkWidget* close = tk::icon_button("window-close-symbolic");
  tk::add_class(close, "flat");
  gtk_widget_set_tooltip_text(close, "Schließen");
  tk::set_accessible_name(close, "Downloads schließen");
  gtk_widget_set_valign(close, GTK_ALIGN_START);
  gtk_widget_set_margin_top(close, 6);
  gtk_widget_set_margin_end(close, 6);
  tk::box_append(bar, list_);
  tk::box_append(bar, close);
  tk::set_child(revealer, bar);
  // This handler receives `this`, so the destructor disconnects it before the layer goes.
  close_clicked_ = glib::SignalConnection(close, "clicked", G_CALLBACK(on_close), this);

  tk::overlay_add(overlay_.get(), revealer);
  // Hidden, it must not take clicks meant for the page below.
  gtk_widget_set_visible(revealer, FALSE);
}

DownloadStripLayer::~DownloadStripLayer() {
  // The close handler is cut first because it holds `this`; clearing the map then drops each row
  // along with the callbacks it kept.
  close_clicked_.disconnect();
  rows_.clear();
}

void DownloadStripLayer::show(DownloadStrip strip) {
  close_ = std::move(strip.on_close);
  std::map<std::uint64_t, bool> wanted;
  for (const DownloadStripRow& row : strip.rows)
    wanted[row.id] = true;
  // Ids to drop are gathered first and removed after the loop, since remove_row erases from rows_
  // and would break the iteration over it.
  std::vector<std::uint64_t> gone;
  for (const auto& [id, row] : rows_) {
    if (!wanted.contains(id))
      gone.push_back(id);
  }
  for (std::uint64_t id : gone)
    remove_row(id);

  GtkWidget* previous = nullptr;
  // Example: kept rows 1 and 2 are both running, and the strip brings 2 done and 3 running. Row 1
  // is dropped as gone, row 2 is made anew with its buttons, row 3 is made, and the list ends as
  // 2, 3.
  for (DownloadStripRow& shown : strip.rows) {
    auto it = rows_.find(shown.id);
    // A download that changed state gets a new row: its buttons and bar differ.
    if (it != rows_.end() && it->second->state != shown.state) {
      remove_row(shown.id);
      it = rows_.end();
    }
    if (it == rows_.end()) {
      std::unique_ptr<Row> made = make_row(shown);
      // Each row goes right after the previous one, so the list follows strip.rows whether a row
      // is new or kept.
      tk::box_place_after(list_, made->box, previous);
      it = rows_.emplace(shown.id, std::move(made)).first;
    } else {
      tk::box_place_after(list_, it->second->box, previous);
    }
    update_row(*it->second, shown);
    previous = it->second->box;
  }

  // The revealer is made visible before it is told to reveal, so the crossfade can play; when no
  // rows remain it is hidden right away, without waiting for a fade.
  const bool any = !rows_.empty();
  if (any)
    gtk_widget_set_visible(revealer_.get(), TRUE);
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_.get()), any);
  if (!any)
    gtk_widget_set_visible(revealer_.get(), FALSE);
}

std::unique_ptr<DownloadStripLayer::Row> DownloadStripLayer::make_row(
    const DownloadStripRow& shown) {
  auto row = std::make_unique<Row>();
  row->state = shown.state;
  row->box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  row->text = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(row->text), 0.0F);
  gtk_label_set_ellipsize(GTK_LABEL(row->text), PANGO_ELLIPSIZE_MIDDLE);
  gtk_widget_set_hexpand(row->text, TRUE);
  tk::box_append(row->box, row->text);
  row->detail = gtk_label_new(nullptr);
  tk::add_class(row->detail, "dim-label");
  tk::box_append(row->box, row->detail);
  // Only a running row gets a bar and only a done row gets buttons, which is why show rebuilds a
  // row whose state changed.
  switch (shown.state) {
    case DownloadRowState::Running:
      row->bar = gtk_progress_bar_new();
      gtk_widget_set_size_request(row->bar, 160, -1);
      gtk_widget_set_valign(row->bar, GTK_ALIGN_CENTER);
      tk::box_append(row->box, row->bar);
      break;
    case DownloadRowState::Done: {
      GtkWidget* open = gtk_button_new_with_label("Öffnen");
      tk::add_class(open, "suggested-action");
      GtkWidget* folder = gtk_button_new_with_label("Ordner öffnen");
      tk::box_append(row->box, open);
      tk::box_append(row->box, folder);
      // The handlers get the Row's heap address, which stays the same when the unique_ptr moves
      // into rows_.
      row->open_clicked = glib::SignalConnection(open, "clicked", G_CALLBACK(on_open), row.get());
      row->folder_clicked =
          glib::SignalConnection(folder, "clicked", G_CALLBACK(on_open_folder), row.get());
      break;
    }
    case DownloadRowState::Failed:
      tk::add_class(row->text, "error");
      break;
  }
  return row;
}

// Moves the actions out of `shown`, which is why `shown` is not const; text and detail are set on
// every call, and an empty detail hides its label.
void DownloadStripLayer::update_row(Row& row, DownloadStripRow& shown) {
  gtk_label_set_text(GTK_LABEL(row.text), shown.text.c_str());
  gtk_label_set_text(GTK_LABEL(row.detail), shown.detail.c_str());
  gtk_widget_set_visible(row.detail, !shown.detail.empty());
  // A press that came to nothing is said in the theme's colour of errors, not dimmed.
  if (shown.detail_is_problem) {
    tk::remove_class(row.detail, "dim-label");
    tk::add_class(row.detail, "error");
  } else {
    tk::remove_class(row.detail, "error");
    tk::add_class(row.detail, "dim-label");
  }
  // Each update without a total pulses the bar once, so the bar moves only as often as show is
  // called.
  if (row.bar != nullptr) {
    // Without a total the bar only says that bytes still arrive.
    if (shown.fraction)
      gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row.bar), *shown.fraction);
    else
      gtk_progress_bar_pulse(GTK_PROGRESS_BAR(row.bar));
  }
  row.on_open = std::move(shown.on_open);
  row.on_open_folder = std::move(shown.on_open_folder);
}

void DownloadStripLayer::remove_row(std::uint64_t id) {
  auto it = rows_.find(id);
  if (it == rows_.end())
    return;
  // The buttons' handlers hold the row's address, so they are cut before the row goes; an id that
  // is not shown is ignored.
  it->second->open_clicked.disconnect();
  it->second->folder_clicked.disconnect();
  tk::box_remove(list_, it->second->box);
  rows_.erase(it);
}

void DownloadStripLayer::on_open(GtkButton*, gpointer row) {
  // A copy: the action may change the strip, and this row with it.
  std::function<void()> action = static_cast<Row*>(row)->on_open;
  if (action)
    action();
}

void DownloadStripLayer::on_open_folder(GtkButton*, gpointer row) {
  std::function<void()> action = static_cast<Row*>(row)->on_open_folder;
  if (action)
    action();
}

// Copies close_ for the same reason as on_open: the action may call show, and show replaces
// close_.
void DownloadStripLayer::on_close(GtkButton*, gpointer self) {
  std::function<void()> action = static_cast<DownloadStripLayer*>(self)->close_;
  if (action)
    action();
}

}  // namespace vellumo::shell::gtk
