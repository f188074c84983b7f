/*
 * Feeds strings to parse_accelerator and expects either the listed Accelerator or an error. The
 * table shows that the primary modifier name is matched without regard to case and a letter key is
 * lowered. A repeated modifier, a missing key, an unknown modifier, two keys, a multi-character
 * key that is not an accepted function key (F0, F25, F01) and a non-ASCII key are all refused.
 */
#include "core/menu/accelerator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vellumo::menu {
namespace {

struct Case {
  std::string text;
  std::optional<Accelerator> expected;  // nothing: an error
};

// Prints the input in quotes, so a failure shows exactly which text was parsed.
void PrintTo(const Case& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class ParseAccelerator : public ::testing::TestWithParam<Case> {};

TEST_P(ParseAccelerator, GivesTheModifiersAndTheKeyOrAnError) {
  const Case& c = GetParam();
  auto parsed = parse_accelerator(c.text);
  if (!c.expected) {
    EXPECT_FALSE(parsed);
    return;
  }
  // ASSERT keeps the dereference below from running on an error, and shows the error's message if
  // parsing failed.
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(*parsed, *c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseAccelerator,
    ::testing::Values(Case{"CmdOrCtrl+1", Accelerator{.primary = true, .key = "1"}},
                      Case{"commandorcontrol+Q", Accelerator{.primary = true, .key = "q"}},
                      Case{"CmdOrCtrl+Shift+Z",
                           Accelerator{.primary = true, .shift = true, .key = "z"}},
                      Case{"Ctrl+Alt+F12", Accelerator{.control = true, .alt = true, .key = "F12"}},
                      Case{"F1", Accelerator{.key = "F1"}}, Case{"x", Accelerator{.key = "x"}},
                      Case{"", std::nullopt}, Case{"CmdOrCtrl+", std::nullopt},
                      Case{"CmdOrCtrl", std::nullopt}, Case{"CmdOrCtrl+CmdOrCtrl+1", std::nullopt},
                      Case{"Hyper+1", std::nullopt}, Case{"CmdOrCtrl+12", std::nullopt},
                      Case{"F0", std::nullopt}, Case{"F25", std::nullopt},
                      Case{"F01", std::nullopt}, Case{"CmdOrCtrl+1+2", std::nullopt},
                      Case{"CmdOrCtrl+\xC3\xA4", std::nullopt}));

}  // namespace
}  // namespace vellumo::menu
