#pragma once
// The page's reports of its navigations, as the shell's listener in every frame sends them, kept
// per web view until the engine asks about the navigation they describe. Plain C++; main thread
// only, like the view it belongs to.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "core/policy/action_frame.h"

namespace vellumo::shell::gtk {

// One message of the listener: "T URL" / "N URL" report a navigation of the top window or of a
// nested one; "t URL" / "n URL" withdraw it, as the page cancelled it before it started.
struct PageMessage {
  bool withdrawn = false;
  policy::FrameReport frame = policy::FrameReport::None;
  std::string url;  // without its fragment
};
std::optional<PageMessage> parse_page_message(std::string_view text);

// A URL as reports and requests are matched: the engine keeps a fragment on one and not always
// on the other, and a fragment never changes which document loads.
std::string_view without_fragment(std::string_view url);

class FrameReportQueue {
 public:
  using Clock = std::chrono::steady_clock;
  // A report arrives just before the engine asks about its navigation (the page's message and the
  // engine's question travel one after the other from the web content process), or never (a
  // navigation the engine drops, one the page stops in a way the listener cannot see). A report
  // that has waited for a second belongs to no question any more: past that it could only answer
  // another frame's question for the same URL. Sixteen entries bound what a page that navigates
  // in a loop can leave behind.
  static constexpr std::size_t kCapacity = 16;
  static constexpr std::chrono::milliseconds kLifetime{1000};

  void add(std::string url, policy::FrameReport frame, Clock::time_point now);
  // The newest live report of `url` for `frame` goes.
  void withdraw(std::string_view url, policy::FrameReport frame);
  // The oldest live report of `url`, which is used up; policy::FrameReport::None if there is none.
  policy::FrameReport take(std::string_view url, Clock::time_point now);
  std::size_t size() const { return reports_.size(); }

 private:
  struct Entry {
    std::string url;
    policy::FrameReport frame;
    Clock::time_point at;
  };
  void expire(Clock::time_point now);
  std::deque<Entry> reports_;
};

}  // namespace vellumo::shell::gtk
