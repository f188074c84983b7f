/*
 * Parses the listener's one-line messages and keeps the reports they carry in a deque, oldest at
 * the front. add and take first expire reports older than kLifetime. add then drops the oldest
 * entry when kCapacity is reached. withdraw removes the newest report matching both URL and frame,
 * while take consumes the oldest report for a URL, whatever its frame.
 */
#include "shell/gtk/navigation/frame_report_queue.h"

#include <algorithm>

namespace vellumo::shell::gtk {

// When there is no '#', find gives npos and the whole URL is kept: "a#b" gives "a", "a" stays "a".
std::string_view without_fragment(std::string_view url) {
  return url.substr(0, url.find('#'));
}

std::optional<PageMessage> parse_page_message(std::string_view text) {
  // A message needs a letter, a space and at least one URL character, so "T " alone is rejected.
  if (text.size() < 3 || text[1] != ' ')
    return std::nullopt;
  PageMessage m;
  switch (text[0]) {
    case 'T':
    case 't':
      m.frame = policy::FrameReport::TopWindow;
      break;
    case 'N':
    case 'n':
      m.frame = policy::FrameReport::NestedWindow;
      break;
    default:
      return std::nullopt;
  }
  // Lower-case letters mark a withdrawal of the report named by the upper-case one.
  m.withdrawn = text[0] == 't' || text[0] == 'n';
  m.url = std::string(without_fragment(text.substr(2)));
  return m;
}

void FrameReportQueue::expire(Clock::time_point now) {
  // Entries are pushed in arrival order, so expiry can stop at the first live one.
  while (!reports_.empty() && now - reports_.front().at >= kLifetime)
    reports_.pop_front();
}

void FrameReportQueue::add(std::string url, policy::FrameReport frame, Clock::time_point now) {
  expire(now);
  if (reports_.size() == kCapacity)
    reports_.pop_front();
  reports_.push_back({std::move(url), frame, now});
}

void FrameReportQueue::withdraw(std::string_view url, policy::FrameReport frame) {
  auto it = std::find_if(reports_.rbegin(), reports_.rend(),
                         [&](const Entry& e) { return e.frame == frame && e.url == url; });
  if (it != reports_.rend())
    reports_.erase(std::next(it).base());
}

policy::FrameReport FrameReportQueue::take(std::string_view url, Clock::time_point now) {
  expire(now);
  // The frame is not matched here, so the oldest report of the URL wins.
  auto it =
      std::find_if(reports_.begin(), reports_.end(), [&](const Entry& e) { return e.url == url; });
  if (it == reports_.end())
    return policy::FrameReport::None;
  policy::FrameReport frame = it->frame;
  reports_.erase(it);
  return frame;
}

}  // namespace vellumo::shell::gtk
