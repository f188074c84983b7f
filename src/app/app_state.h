#pragma once
// The one record every handler shares. Created once by the entry and held through shared pointers
// by every handler, hook, delegate and worker.
//
// Threads: `service_url` and `dashboard_url` are written before any handler exists, and
// `download_journal` by the entry before the application is built; all three are only read
// afterwards, from any thread, without a lock. `attachment_counter` changes only by one atomic
// read-and-add. The three guarded records (`main_session`, `active_downloads`,
// `download_feedback`) are reached only through their lock(); no code path holds two of them at
// once, and none is held while waiting for the main thread.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/download_feedback.h"
#include "app/fatal.h"
#include "app/partial_download.h"
#include "core/session/main_session.h"
#include "core/url/url.h"

namespace vellumo::app {

using session::MainSession;

// One accepted download until its "finished": the name it was given and where the engine writes.
struct RunningDownload {
  std::string folder;     // the Downloads folder
  std::string file_name;  // as the name search was given it
  std::string reserved;   // the chosen path
  PartialDownload partial;
};

// Invariant: an entry exists exactly while its in_flight is above zero; its paths stay reserved
// until then and go together.
struct DownloadEntry {
  std::vector<std::string> reserved_paths;  // in order of reservation
  std::uint64_t in_flight = 0;
  // The downloads of this URL still running, found by the engine's destination.
  std::vector<RunningDownload> running;
};

using DownloadRegistry = std::unordered_map<std::string, DownloadEntry>;

// A mutex whose record is not trusted after a holder ended abnormally while holding it (an
// exception escaped the guarded section): the next lock stops the program with the lock's name.
template <class T>
class GuardedRecord {
 public:
  class Guard {
   public:
    explicit Guard(GuardedRecord& owner)
        : owner_(owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {
      if (owner_.broken_)
        fatal_stop(owner_.name_);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (std::uncaught_exceptions() > exceptions_)
        owner_.broken_ = true;
    }
    T& operator*() { return owner_.value_; }
    T* operator->() { return &owner_.value_; }

   private:
    GuardedRecord& owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  GuardedRecord(std::string name, T value) : name_(std::move(name)), value_(std::move(value)) {}
  Guard lock() { return Guard(*this); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::mutex mutex_;
  T value_;
  bool broken_ = false;  // guarded by mutex_
};

struct AppState {
  AppState(url::Url service, url::Url dashboard)
      : service_url(std::move(service)), dashboard_url(std::move(dashboard)) {}

  const url::Url service_url;
  const url::Url dashboard_url;
  // Where running downloads are recorded, so that the next start can clear what a hard kill left
  // of them; nothing when the application has no data folder.
  std::optional<std::string> download_journal;
  std::atomic<std::uint64_t> attachment_counter{1};
  GuardedRecord<MainSession> main_session{"main session", MainSession{}};
  GuardedRecord<DownloadRegistry> active_downloads{"active downloads", DownloadRegistry{}};
  // What the windows show of downloads; taken only after active_downloads is let go.
  GuardedRecord<DownloadFeedback> download_feedback{"download feedback", DownloadFeedback{}};
};

using SharedState = std::shared_ptr<AppState>;

}  // namespace vellumo::app
