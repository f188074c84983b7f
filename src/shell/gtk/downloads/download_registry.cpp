#include "shell/gtk/downloads/download_registry.h"

#include <utility>

namespace vellumo::shell::gtk {

void DownloadRegistry::claim(const DownloadHooks& hooks, WebKitDownload* download) {
  auto d = std::make_unique<DownloadRecord>();
  d->registry = this;
  d->download = glib::GObjectPtr<WebKitDownload>::ref(download);
  d->hooks = hooks;
  WebKitURIRequest* request = webkit_download_get_request(download);
  d->url = request != nullptr && webkit_uri_request_get_uri(request) != nullptr
               ? webkit_uri_request_get_uri(request)
               : "";
  DownloadRecord* raw = d.get();
  connect_download_signals(*raw);
  records_[raw] = std::move(d);
}

void DownloadRegistry::ended(DownloadRecord* record) {
  // After the "finished" emission that called us has returned. A queue that has closed runs
  // nothing more: the registry goes with the application then, and the record with it.
  (void)later_.post([this, record] { records_.erase(record); });
}

}  // namespace vellumo::shell::gtk
