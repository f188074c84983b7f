#pragma once
// What the windows show of downloads: each accepted download from its start to its end, the
// window that started it, its bytes, its final name, and whether a window's strip was closed.
// Plain record and free functions; the glue that puts it on screen is download_strip.h.
//
// Threads: any, under AppState's `download_feedback` lock; the shell's hooks, timers and buttons
// reach it on the main thread.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/types.h"

namespace vellumo::app {

// How long a strip stays after the last of its downloads has ended well.
inline constexpr std::chrono::seconds kDownloadStripLinger{8};

enum class DownloadPhase { Running, Done, Failed };

struct FeedbackItem {
  std::uint64_t id = 0;
  std::string window;  // label of the window whose strip shows it
  std::string key;     // where the engine writes: unique per download while it runs
  std::string name;    // the name reserved when it started
  DownloadPhase phase = DownloadPhase::Running;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
  std::optional<std::string> final_path;  // Done: where the file is now
  // Done: why the last press of "Öffnen" or "Ordner öffnen" came to nothing, as the row says it.
  std::optional<std::string> open_problem;
};

struct StripState {
  bool closed = false;  // the user closed it; it comes back with the next start or end
  // Counts every change that makes a pending "hide later" stale.
  std::uint64_t generation = 0;
};

struct DownloadFeedback {
  std::vector<FeedbackItem> items;
  std::map<std::string, StripState> strips;  // by window label
  std::uint64_t next_id = 1;
};

// A download accepted for window `window`, written at `key`, reserved as `name`.
void feedback_started(DownloadFeedback& fb, const std::string& window, const std::string& key,
                      const std::string& name);
// Bytes so far; false when no running download is written at `key`.
bool feedback_progress(DownloadFeedback& fb, const std::string& key, std::uint64_t received,
                       std::optional<std::uint64_t> total);
// The download at `key` ended: at `final_path`, or failed without one. The window whose strip
// shows it, or nothing for an unknown key.
std::optional<std::string> feedback_finished(DownloadFeedback& fb, const std::string& key,
                                             std::optional<std::string> final_path);
// Moves what window `from` shows to window `to` (a window that is gone hands over to the main
// window).
void feedback_move(DownloadFeedback& fb, const std::string& from, const std::string& to);
// Pressing "Öffnen" or "Ordner öffnen" of the download `id` came to nothing, for the reason the
// row then shows as `problem`; the strip stays until it is closed, so that the reason can be read.
// False for an unknown id.
bool feedback_open_failed(DownloadFeedback& fb, std::uint64_t id, std::string problem);
// The user closed `window`'s strip: its ended downloads go, running ones stay hidden.
void feedback_closed(DownloadFeedback& fb, const std::string& window);
// The generation a "hide later" for `window` must still find, when the strip should go by itself
// (nothing running, nothing failed, no press that came to nothing, something shown); nothing
// otherwise.
std::optional<std::uint64_t> feedback_linger(DownloadFeedback& fb, const std::string& window);
// A "hide later" for `window` came due: when nothing changed since `generation`, its ended
// downloads go; true then.
bool feedback_hide_due(DownloadFeedback& fb, const std::string& window, std::uint64_t generation);

// One row as the strip shows it, without its buttons.
struct FeedbackRow {
  std::uint64_t id = 0;
  shell::DownloadRowState state = shell::DownloadRowState::Running;
  std::string text;
  std::string detail;
  std::optional<double> fraction;
  std::optional<std::string> final_path;  // Done: what its buttons open
  bool detail_is_problem = false;         // the detail says why a press came to nothing
};
// What `window`'s strip shows, oldest first; empty when closed or when nothing is left.
std::vector<FeedbackRow> feedback_rows(const DownloadFeedback& fb, const std::string& window);

// A byte count as a German reader expects it: "512 Bytes", "1,5 kB", "12,0 MB", "1,2 GB".
std::string byte_text(std::uint64_t bytes);

}  // namespace vellumo::app
