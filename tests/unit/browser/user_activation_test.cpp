// How many new windows a person's presses allow a page.

#include <gtest/gtest.h>

#include <chrono>

#include "core/browser/user_activation.h"

namespace vellumo::browser {
namespace {

using namespace std::chrono_literals;
using Clock = UserActivation::Clock;

TEST(UserActivation, OnePressOpensOneWindow) {
  UserActivation a;
  const Clock::time_point t0{};
  EXPECT_FALSE(take_for_new_window(a, t0)) << "no press yet";
  note_press(a, t0);
  EXPECT_TRUE(take_for_new_window(a, t0 + 1ms));
  // All 49 further requests come right after the one press, long before it could expire, so each
  // is refused only because the press is already used up.
  for (int i = 0; i < 49; ++i)
    EXPECT_FALSE(take_for_new_window(a, t0 + 2ms)) << "request " << i + 2 << " of the same click";
  note_press(a, t0 + 1s);
  EXPECT_TRUE(take_for_new_window(a, t0 + 1s + 1ms)) << "the next click opens the next window";
}

TEST(UserActivation, PressesDoNotAddUp) {
  UserActivation a;
  const Clock::time_point t0{};
  // Three presses before any request still give a single window.
  note_press(a, t0);
  note_press(a, t0 + 10ms);
  note_press(a, t0 + 20ms);
  EXPECT_TRUE(take_for_new_window(a, t0 + 30ms));
  EXPECT_FALSE(take_for_new_window(a, t0 + 40ms)) << "typing ahead is no licence for a burst";
}

TEST(UserActivation, APressLastsAMoment) {
  UserActivation a;
  const Clock::time_point t0{};
  note_press(a, t0);
  // A press taken 1ms before kActivationLifetime still counts, while one taken at exactly the
  // lifetime has run out, so the bound is exclusive.
  EXPECT_TRUE(take_for_new_window(a, t0 + kActivationLifetime - 1ms));
  note_press(a, t0);
  EXPECT_FALSE(take_for_new_window(a, t0 + kActivationLifetime));
  EXPECT_FALSE(take_for_new_window(a, t0 + kActivationLifetime)) << "an old press is used up too";
}

}  // namespace
}  // namespace vellumo::browser
