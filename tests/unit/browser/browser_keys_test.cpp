#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "core/browser/browser_keys.h"

namespace vellumo::browser {
namespace {

// One key, one command: a chord listed twice would run whichever the toolkit finds first.
TEST(BrowserKeys, NoChordRunsTwoCommands) {
  std::set<std::tuple<bool, bool, bool, std::string>> seen;
  for (const auto& k : browser_keys()) {
    EXPECT_TRUE(seen.emplace(k.control, k.shift, k.alt, std::string(k.key)).second)
        << (k.control ? "Control+" : "") << (k.shift ? "Shift+" : "") << (k.alt ? "Alt+" : "")
        << k.key;
  }
}

}  // namespace
}  // namespace vellumo::browser
