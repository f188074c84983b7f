/*
 * Each function builds a new FindStatus from the old one, which the caller keeps and passes back
 * on every engine count or move.
 */
#include "core/browser/find_status.h"

namespace vellumo::browser {

FindStatus find_started(bool has_text) {
  return FindStatus{.searching = has_text};
}

FindStatus find_counted(FindStatus status, unsigned count) {
  if (!status.searching)
    return status;
  status.counted = true;
  status.count = count;
  // Counting shows the first match, so current starts at 1, or at 0 when nothing matches.
  status.current = count > 0 ? 1 : 0;
  return status;
}

FindStatus find_moved(FindStatus status, bool forward) {
  if (!status.counted || status.count == 0)
    return status;
  // Wraps around: with count 3, a step forward from 3 gives 1, and a step back from 1 gives 3.
  if (forward)
    status.current = status.current >= status.count ? 1 : status.current + 1;
  else
    status.current = status.current <= 1 ? status.count : status.current - 1;
  return status;
}

std::string find_label(const FindStatus& status) {
  if (!status.searching || !status.counted)
    return "";
  if (status.count == 0)
    return "Keine Treffer";
  return std::to_string(status.current) + " von " + std::to_string(status.count);
}

}  // namespace vellumo::browser
