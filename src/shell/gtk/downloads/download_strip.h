#pragma once
// The strip of downloads at the bottom of a window's page area: a row per download with its name,
// its bytes and a progress bar while it runs, "Öffnen" and "Ordner öffnen" once it is done, the
// failure message when it failed, and a button that closes the strip. Drawn by GTK over the lower
// edge of the web view. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "glib_owners/owners.h"
#include "shell/gtk/support/toolkit.h"
#include "shell/types.h"

namespace vellumo::shell::gtk {

class DownloadStripLayer {
 public:
  // Adds the strip to `overlay`, hidden.
  explicit DownloadStripLayer(GtkOverlay* overlay);
  DownloadStripLayer(const DownloadStripLayer&) = delete;
  DownloadStripLayer& operator=(const DownloadStripLayer&) = delete;
  ~DownloadStripLayer();

  // Shows `strip` in place of what shows; a row keeps its widgets while its id and state stay, so
  // that a button under the pointer survives a progress step of another download.
  void show(DownloadStrip strip);
  // The strip's own widget, on the overlay; hidden while no download shows.
  GtkWidget* widget() const { return revealer_.get(); }

 private:
  struct Row {
    DownloadRowState state = DownloadRowState::Running;
    GtkWidget* box = nullptr;  // owned by the strip's list while it is shown
    GtkWidget* text = nullptr;
    GtkWidget* detail = nullptr;
    GtkWidget* bar = nullptr;
    std::function<void()> on_open;
    std::function<void()> on_open_folder;
    glib::SignalConnection open_clicked;
    glib::SignalConnection folder_clicked;
  };

  std::unique_ptr<Row> make_row(const DownloadStripRow& shown);
  static void update_row(Row& row, DownloadStripRow& shown);
  void remove_row(std::uint64_t id);
  static void on_open(GtkButton* button, gpointer row);
  static void on_open_folder(GtkButton* button, gpointer row);
  static void on_close(GtkButton* button, gpointer self);

  glib::GObjectPtr<GtkOverlay> overlay_;
  glib::GObjectPtr<GtkWidget> revealer_;
  GtkWidget* list_ = nullptr;  // owned by the revealer
  std::map<std::uint64_t, std::unique_ptr<Row>> rows_;
  std::function<void()> close_;
  glib::SignalConnection close_clicked_;
};

}  // namespace vellumo::shell::gtk
