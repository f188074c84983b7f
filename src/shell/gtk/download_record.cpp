/*
 * Connects a download's three engine signals to its DownloadRecord, which each handler reaches
 * through the raw pointer given as user data. decide-destination asks the requested hook for a
 * path and cancels the download when there is none. failed marks the record. finished reports to
 * the finished hook only when a path was set, then tells the core the download has ended. The
 * connections live in the record's own signals, so they are disconnected when the record is
 * destroyed.
 */
#include "shell/gtk/download_record.h"

#include "shell/gtk/app_core.h"

namespace vellumo::shell::gtk {
namespace {

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& d = *static_cast<DownloadRecord*>(data);
  std::optional<std::string> path;
  if (d.hooks.requested)
    path = d.hooks.requested(DownloadRequested{d.url, suggested ? suggested : ""});
  if (!path) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // A stored path marks the download as accepted, and only an accepted download reaches the
  // finished hook.
  d.path = *path;
  // A file that already exists at the destination is not overwritten.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, path->c_str());
  return TRUE;
}

void on_download_failed(WebKitDownload*, GError*, gpointer data) {
  static_cast<DownloadRecord*>(data)->failed = true;
}

void on_download_finished(WebKitDownload*, gpointer data) {
  auto* d = static_cast<DownloadRecord*>(data);
  // "finished" follows "failed" too: it only means the download ended.
  if (d->path && d->hooks.finished)
    d->hooks.finished(DownloadFinished{d->url, d->path, !d->failed});
  d->core->download_ended(d);
}

}  // namespace

void connect_download_signals(DownloadRecord& record) {
  WebKitDownload* download = record.download.get();
  DownloadRecord* raw = &record;
  record.signals.emplace_back(download, "decide-destination", G_CALLBACK(on_decide_destination),
                              raw);
  record.signals.emplace_back(download, "failed", G_CALLBACK(on_download_failed), raw);
  record.signals.emplace_back(download, "finished", G_CALLBACK(on_download_finished), raw);
}

}  // namespace vellumo::shell::gtk
