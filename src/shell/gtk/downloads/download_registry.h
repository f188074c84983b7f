#pragma once
// The downloads that windows' delegates claimed, from the claim until the engine has reported
// their end. Main thread only.

#include <cstddef>
#include <map>
#include <memory>

#include "shell/app.h"
#include "shell/gtk/downloads/download_record.h"
#include "shell/gtk/process/main_thread_queue.h"
#include "shell/gtk/support/toolkit.h"

namespace vellumo::shell::gtk {

class DownloadRegistry {
 public:
  // `later` is where a record that ended is released, once the signal that ended it has returned.
  explicit DownloadRegistry(MainThreadQueue& later) : later_(later) {}
  DownloadRegistry(const DownloadRegistry&) = delete;
  DownloadRegistry& operator=(const DownloadRegistry&) = delete;

  // Takes `download` for `hooks`: its destination and its end go to them from now on.
  void claim(const DownloadHooks& hooks, WebKitDownload* download);
  // The record's download has ended; the record goes after the current signal.
  void ended(DownloadRecord* record);
  std::size_t size() const { return records_.size(); }
  void clear() { records_.clear(); }

 private:
  MainThreadQueue& later_;
  std::map<DownloadRecord*, std::unique_ptr<DownloadRecord>> records_;
};

}  // namespace vellumo::shell::gtk
