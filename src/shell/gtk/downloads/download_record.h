#pragma once
// A download the engine started for a window, claimed by the window's delegate: its destination
// and its end go to the window's download hooks. Main thread only.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "glib_owners/owners.h"
#include "shell/app.h"
#include "shell/gtk/support/toolkit.h"

namespace vellumo::shell::gtk {

class DownloadRegistry;

struct DownloadRecord {
  DownloadRegistry* registry = nullptr;  // holds this record
  glib::GObjectPtr<WebKitDownload> download;
  DownloadHooks hooks;
  std::string url;                  // the request's, as the hooks were given it
  std::optional<std::string> path;  // set once the download was accepted
  bool failed = false;              // "failed" came before "finished"
  bool ended = false;               // "finished" was handled
  // When the hooks last heard of its bytes; absent before the first report.
  std::optional<std::chrono::steady_clock::time_point> progress_reported;
  std::vector<glib::SignalConnection> signals;
};

// Connects the download's signals; the connections live in the record and end with it.
void connect_download_signals(DownloadRecord& record);

}  // namespace vellumo::shell::gtk
