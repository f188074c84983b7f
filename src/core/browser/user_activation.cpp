/*
 * A window's record keeps at most one unused press, and a new press replaces it. Every request for
 * a window clears it, granted or not.
 */
#include "core/browser/user_activation.h"

namespace vellumo::browser {

void note_press(UserActivation& activation, UserActivation::Clock::time_point now) {
  activation.unused_press = now;
}

bool take_for_new_window(UserActivation& activation, UserActivation::Clock::time_point now) {
  const std::optional<UserActivation::Clock::time_point> press = activation.unused_press;
  activation.unused_press.reset();
  return press && now >= *press && now - *press < kActivationLifetime;
}

}  // namespace vellumo::browser
