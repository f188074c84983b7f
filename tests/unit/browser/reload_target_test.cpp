#include <gtest/gtest.h>

#include <string>

#include "core/browser/reload_target.h"
#include "core/policy/link_class.h"
#include "core/policy/navigation_rule.h"

namespace vellumo::browser {
namespace {

struct ReloadCase {
  std::string name;
  std::optional<std::string> shown;
  bool retries;
};

class ReloadInstead : public ::testing::TestWithParam<ReloadCase> {};

// The offline page's reload is its retry, and the navigation rules take that address for the
// retry while the offline page shows; every other page reloads itself.
TEST_P(ReloadInstead, RetriesOnlyFromTheOfflinePage) {
  const auto& c = GetParam();
  std::optional<url::Url> shown;
  if (c.shown) {
    auto parsed = url::parse(*c.shown);
    ASSERT_TRUE(parsed);
    shown = *parsed;
  }
  auto instead = reload_instead(shown);
  ASSERT_EQ(instead.has_value(), c.retries);
  if (!instead)
    return;
  auto target = url::parse(*instead);
  ASSERT_TRUE(target);
  auto service = url::parse("https://app.vellumo.example");
  ASSERT_TRUE(service);
  EXPECT_EQ(policy::retry_only_from_offline_page(
                policy::navigation_verdict(*target, policy::Frame::Main, *service), shown),
            policy::Verdict::CancelAndRetry);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ReloadInstead,
    ::testing::Values(ReloadCase{"OfflinePage", std::string(policy::kErrorPageUrl), true},
                      ReloadCase{"ServicePage", "https://app.vellumo.example/dashboard", false},
                      ReloadCase{"NothingShownYet", std::nullopt, false},
                      ReloadCase{"AboutBlank", "about:blank", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumo::browser
