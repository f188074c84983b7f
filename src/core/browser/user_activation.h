#pragma once
// How many new windows a person's input allows a page: one per press of a key or a mouse button in
// the window, as browsers give one user activation one pop-up. A page that asks for fifty windows
// in one click handler gets the first; a page that asks without any input gets none. Pure; one
// record per window, used on the thread that owns the window.

#include <chrono>
#include <optional>

namespace vellumo::browser {

// A press counts for a new window for this long, as a browser's transient activation does; a page
// that opens its window from a timer a moment after the click still gets it.
inline constexpr std::chrono::seconds kActivationLifetime{5};

struct UserActivation {
  using Clock = std::chrono::steady_clock;
  // The newest press that has not yet opened a window.
  std::optional<Clock::time_point> unused_press;
};

// A key or mouse button was pressed in the window.
void note_press(UserActivation& activation, UserActivation::Clock::time_point now);

// Whether a request for a new window may be granted now; granting uses the press up, so that the
// next request needs a press of its own.
bool take_for_new_window(UserActivation& activation, UserActivation::Clock::time_point now);

}  // namespace vellumo::browser
