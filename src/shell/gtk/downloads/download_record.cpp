#include "shell/gtk/downloads/download_record.h"

#include "shell/gtk/downloads/download_registry.h"
#include "shell/gtk/support/text.h"

namespace vellumo::shell::gtk {
namespace {

std::string request_uri(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  return request != nullptr ? text_or_empty(webkit_uri_request_get_uri(request)) : "";
}

// The response is only known here, once the first body bytes have arrived: its URI names the
// server that really sends the file, also when an <a download> was redirected to another site.
std::string response_uri(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  return response != nullptr ? text_or_empty(webkit_uri_response_get_uri(response)) : "";
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& d = *static_cast<DownloadRecord*>(data);
  d.url = request_uri(download);
  std::optional<DownloadDestination> chosen;
  if (d.hooks.requested)
    chosen = d.hooks.requested(
        DownloadRequested{d.url, response_uri(download), suggested ? suggested : ""});
  // The engine waits forever on a relative destination.
  if (!chosen || chosen->path.empty() || chosen->path.front() != '/') {
    webkit_download_cancel(download);
    return TRUE;
  }
  d.path = chosen->path;
  // Never over an existing file: the engine then fails the download instead (and deletes what it
  // found, which is why the destination must be a path nobody else can hold).
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, chosen->path.c_str());
  return TRUE;
}

// The engine reports every chunk; a window's strip needs a few steps a second.
constexpr std::chrono::milliseconds kProgressInterval{250};

void on_received_data(WebKitDownload* download, guint64, gpointer data) {
  auto& d = *static_cast<DownloadRecord*>(data);
  if (!d.path || !d.hooks.progress)
    return;
  const auto now = std::chrono::steady_clock::now();
  if (d.progress_reported && now - *d.progress_reported < kProgressInterval)
    return;
  d.progress_reported = now;
  DownloadProgress progress{d.url, *d.path, webkit_download_get_received_data_length(download),
                            std::nullopt};
  WebKitURIResponse* response = webkit_download_get_response(download);
  // Zero: the server named no length.
  if (guint64 total = response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
      total > 0)
    progress.total = total;
  d.hooks.progress(progress);
}

void on_download_failed(WebKitDownload*, GError*, gpointer data) {
  static_cast<DownloadRecord*>(data)->failed = true;
}

void on_download_finished(WebKitDownload*, gpointer data) {
  auto* d = static_cast<DownloadRecord*>(data);
  if (d->ended)
    return;
  d->ended = true;
  // "finished" follows "failed" too: it only means the download ended. A refused download has no
  // path and is not reported.
  if (d->path && d->hooks.finished)
    d->hooks.finished(DownloadFinished{d->url, d->path, !d->failed});
  d->registry->ended(d);
}

}  // namespace

void connect_download_signals(DownloadRecord& record) {
  WebKitDownload* download = record.download.get();
  DownloadRecord* raw = &record;
  record.signals.emplace_back(download, "decide-destination", G_CALLBACK(on_decide_destination),
                              raw);
  record.signals.emplace_back(download, "received-data", G_CALLBACK(on_received_data), raw);
  record.signals.emplace_back(download, "failed", G_CALLBACK(on_download_failed), raw);
  record.signals.emplace_back(download, "finished", G_CALLBACK(on_download_finished), raw);
}

}  // namespace vellumo::shell::gtk
