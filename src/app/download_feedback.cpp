/*
 * Keeps the per-window download record and answers what each strip shows. A start appends an item,
 * while progress and end find the running item by its engine key, and feedback_rows turns items
 * into display rows. Each change to a window's strip goes through touch, which bumps that strip's
 * generation. A "hide later" taken from feedback_linger therefore only acts through
 * feedback_hide_due if nothing happened in between. Ended items stay until the strip is closed or
 * the linger comes due, and no function here removes a running one.
 */
#include "app/download_feedback.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace vellumo::app {
namespace {

// Only running items match: a finished item's key is cleared, and a later download may be written
// at the same engine path.
FeedbackItem* running_at(DownloadFeedback& fb, const std::string& key) {
  auto it = std::find_if(fb.items.begin(), fb.items.end(), [&](const FeedbackItem& i) {
    return i.phase == DownloadPhase::Running && i.key == key;
  });
  return it != fb.items.end() ? &*it : nullptr;
}

// Something changed in `window`'s strip: a pending "hide later" no longer holds.
StripState& touch(DownloadFeedback& fb, const std::string& window) {
  // operator[] creates a fresh state on first use, so touching a window never seen before is fine.
  StripState& strip = fb.strips[window];
  ++strip.generation;
  return strip;
}

void drop_ended(DownloadFeedback& fb, const std::string& window) {
  std::erase_if(fb.items, [&](const FeedbackItem& i) {
    return i.window == window && i.phase != DownloadPhase::Running;
  });
}

std::string base_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

void feedback_started(DownloadFeedback& fb, const std::string& window, const std::string& key,
                      const std::string& name) {
  // A new start reopens a closed strip, and the bump makes any pending hide of this window stale.
  touch(fb, window).closed = false;
  FeedbackItem item;
  // Ids start at 1 and only grow, so a button's id keeps naming the same item after others are
  // dropped.
  item.id = fb.next_id++;
  item.window = window;
  item.key = key;
  item.name = name;
  fb.items.push_back(std::move(item));
}

bool feedback_progress(DownloadFeedback& fb, const std::string& key, std::uint64_t received,
                       std::optional<std::uint64_t> total) {
  FeedbackItem* item = running_at(fb, key);
  if (item == nullptr)
    return false;
  item->received = received;
  item->total = total;
  return true;
}

std::optional<std::string> feedback_finished(DownloadFeedback& fb, const std::string& key,
                                             std::optional<std::string> final_path) {
  FeedbackItem* item = running_at(fb, key);
  if (item == nullptr)
    return std::nullopt;
  // A missing final path is how a failed download is told apart from a finished one.
  item->phase = final_path ? DownloadPhase::Done : DownloadPhase::Failed;
  item->final_path = std::move(final_path);
  // The key is the engine's path, free for another download from now on.
  item->key.clear();
  // An end reopens the strip so its result is seen; the bump voids a linger timer taken earlier.
  touch(fb, item->window).closed = false;
  return item->window;
}

void feedback_move(DownloadFeedback& fb, const std::string& from, const std::string& to) {
  if (from == to)
    return;
  bool any = false;
  for (FeedbackItem& item : fb.items) {
    if (item.window == from) {
      item.window = to;
      any = true;
    }
  }
  // The source strip's closed flag and generation are dropped; the target is reopened only when
  // items actually moved.
  fb.strips.erase(from);
  if (any)
    touch(fb, to).closed = false;
}

bool feedback_open_failed(DownloadFeedback& fb, std::uint64_t id, std::string problem) {
  auto it = std::find_if(fb.items.begin(), fb.items.end(), [&](const FeedbackItem& i) {
    return i.id == id && i.phase == DownloadPhase::Done;
  });
  if (it == fb.items.end())
    return false;
  // A later failed press replaces the reason an earlier one left.
  it->open_problem = std::move(problem);
  touch(fb, it->window).closed = false;
  return true;
}

void feedback_closed(DownloadFeedback& fb, const std::string& window) {
  drop_ended(fb, window);
  touch(fb, window).closed = true;
}

std::optional<std::uint64_t> feedback_linger(DownloadFeedback& fb, const std::string& window) {
  bool shown = false;
  for (const FeedbackItem& item : fb.items) {
    if (item.window != window)
      continue;
    // One running, failed or problem item in the window means no hide: two Done items give a
    // generation, one Done and one Running give nothing.
    if (item.phase != DownloadPhase::Done || item.open_problem)
      return std::nullopt;
    shown = true;
  }
  if (!shown)
    return std::nullopt;
  // Bumping here makes the returned value the newest, so only the timer armed with it can hide the
  // strip.
  return touch(fb, window).generation;
}

bool feedback_hide_due(DownloadFeedback& fb, const std::string& window, std::uint64_t generation) {
  auto strip = fb.strips.find(window);
  // An unknown strip or a different generation means something changed since the timer was armed;
  // the strip stays.
  if (strip == fb.strips.end() || strip->second.generation != generation)
    return false;
  drop_ended(fb, window);
  return true;
}

std::vector<FeedbackRow> feedback_rows(const DownloadFeedback& fb, const std::string& window) {
  std::vector<FeedbackRow> rows;
  auto strip = fb.strips.find(window);
  // A closed strip shows nothing, running items included; a window without strip state shows its
  // rows.
  if (strip != fb.strips.end() && strip->second.closed)
    return rows;
  for (const FeedbackItem& item : fb.items) {
    if (item.window != window)
      continue;
    FeedbackRow row;
    row.id = item.id;
    switch (item.phase) {
      case DownloadPhase::Running:
        row.state = shell::DownloadRowState::Running;
        row.text = item.name;
        // A zero total is treated like an unknown one to avoid dividing by zero; min caps the
        // fraction, e.g. 1200 of 1000 bytes gives 1.0.
        if (item.total && *item.total > 0) {
          row.detail = byte_text(item.received) + " von " + byte_text(*item.total);
          row.fraction =
              std::min(1.0, static_cast<double>(item.received) / static_cast<double>(*item.total));
        } else {
          row.detail = byte_text(item.received);
        }
        break;
      case DownloadPhase::Done:
        row.state = shell::DownloadRowState::Done;
        // final_path always holds here: feedback_finished sets Done only when a final path was
        // given.
        row.text = base_name(*item.final_path);
        row.detail = item.open_problem.value_or("Fertig");
        row.detail_is_problem = item.open_problem.has_value();
        row.final_path = item.final_path;
        break;
      case DownloadPhase::Failed:
        row.state = shell::DownloadRowState::Failed;
        row.text = "Download fehlgeschlagen: " + item.name;
        break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Decimal units, e.g. 1 500 gives 1.5 and "1,5 kB"; past TB the value stays in TB, so 5e15 bytes
// read "5000,0 TB".
std::string byte_text(std::uint64_t bytes) {
  if (bytes < 1000)
    return std::to_string(bytes) + (bytes == 1 ? " Byte" : " Bytes");
  static constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  // Rounded to one decimal first, so that 999 960 bytes read "1,0 MB" and not "1000,0 kB".
  while (value >= 999.95 && unit + 1 < std::size(kUnits)) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  std::string out = text;
  // "%.1f" writes exactly one dot, which becomes the German decimal comma.
  std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

}  // namespace vellumo::app
