// Which frame an action is taken for, and what an action of an unknown frame may do.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/policy/frame_guess.h"
#include "core/policy/navigation_rule.h"

namespace vellumo::policy {
namespace {

constexpr std::string_view kService = "https://app.vellumo.example";

std::string case_name(std::string_view s) {
  std::string out;
  for (char c : s)
    out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

const char* frame_name(Frame f) {
  switch (f) {
    case Frame::Main:
      return "main";
    case Frame::SubFrame:
      return "sub-frame";
    case Frame::Unknown:
      return "unknown";
  }
  return "?";
}

using K = NavigationKind;

struct GuessCase {
  std::string_view name;
  ActionFacts facts;
  Frame expected;
};

class GuessFrame : public ::testing::TestWithParam<GuessCase> {};

TEST_P(GuessFrame, FromTheActionsFacts) {
  EXPECT_STREQ(frame_name(guess_frame(GetParam().facts)), frame_name(GetParam().expected));
}

// Facts: kind, gesture, redirect, started by the program, main frame's address is the target.
INSTANTIATE_TEST_SUITE_P(
    Table, GuessFrame,
    ::testing::Values(
        // What a person asked for is the main frame's, redirected or not.
        GuessCase{"link click", {K::LinkClicked, false, false, false, false}, Frame::Main},
        GuessCase{"link click redirected", {K::LinkClicked, true, true, false, false}, Frame::Main},
        GuessCase{"form", {K::FormSubmitted, false, false, false, false}, Frame::Main},
        GuessCase{"form redirected", {K::FormSubmitted, false, true, false, false}, Frame::Main},
        GuessCase{"form again", {K::FormResubmitted, false, false, false, false}, Frame::Main},
        GuessCase{"history step", {K::BackForward, false, false, false, false}, Frame::Main},
        GuessCase{"reload", {K::Reload, false, false, false, false}, Frame::Main},
        GuessCase{"reload redirected", {K::Reload, false, true, false, false}, Frame::Main},
        GuessCase{"gesture", {K::Other, true, false, false, false}, Frame::Main},
        GuessCase{"gesture redirected", {K::Other, true, true, false, false}, Frame::Main},
        // The program's own loads.
        GuessCase{"program's load", {K::Other, false, false, true, false}, Frame::Main},
        // A redirect of type "other" without a gesture: the program's own load and an iframe's
        // look alike, unless the engine already moved the main frame's address to the target.
        GuessCase{"redirect", {K::Other, false, true, false, false}, Frame::Unknown},
        GuessCase{"redirect of the main frame", {K::Other, false, true, false, true}, Frame::Main},
        // Without a person or the program behind it: an iframe's load or a script's.
        GuessCase{"script or iframe", {K::Other, false, false, false, false}, Frame::SubFrame},
        // The address fact speaks of redirects only: an iframe may load the page's own URL.
        GuessCase{"iframe at the page's address",
                  {K::Other, false, false, false, true},
                  Frame::SubFrame}),
    [](const auto& info) { return case_name(info.param.name); });

struct UnknownCase {
  std::string_view url;
  Verdict expected;
};

class UnknownFrameVerdict : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownFrameVerdict, DecidesOnlyWhatEveryFrameShares) {
  auto target = url::parse(GetParam().url);
  auto service = url::parse(kService);
  ASSERT_TRUE(target && service);
  EXPECT_EQ(static_cast<int>(navigation_verdict(*target, Frame::Unknown, *service)),
            static_cast<int>(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnknownFrameVerdict,
    ::testing::Values(UnknownCase{"about:blank", Verdict::Proceed},
                      UnknownCase{"about:srcdoc", Verdict::Proceed},
                      UnknownCase{"about:blank#x", Verdict::Cancel},
                      UnknownCase{"https://app.vellumo.example/dashboard", Verdict::Proceed},
                      UnknownCase{"https://example.org/sso", Verdict::DeferToResponse},
                      UnknownCase{"http://app.vellumo.example/dashboard", Verdict::DeferToResponse},
                      UnknownCase{"https://app.vellumo.example/partners/ticketdealer/42",
                                  Verdict::DeferToResponse},
                      UnknownCase{"https://u:p@example.org/", Verdict::Cancel},
                      UnknownCase{"mailto:help@vellumo.example", Verdict::Cancel},
                      UnknownCase{"data:text/html,x", Verdict::Cancel},
                      // The offline page belongs to the main frame, its retry to a person.
                      UnknownCase{"vellumo://localhost/error.html", Verdict::Cancel},
                      UnknownCase{"vellumo://localhost/error.html?retry", Verdict::Cancel}),
    [](const auto& info) { return std::to_string(info.index) + "_" + case_name(info.param.url); });

// A known frame is decided exactly as by the main-frame flag.
TEST(KnownFrameVerdict, IsTheFlagsVerdict) {
  auto service = url::parse(kService);
  ASSERT_TRUE(service);
  for (std::string_view text : {"https://example.org/x", "vellumo://localhost/error.html?retry",
                                "https://app.vellumo.example/dashboard", "about:srcdoc"}) {
    SCOPED_TRACE(text);
    auto target = url::parse(text);
    ASSERT_TRUE(target);
    EXPECT_EQ(navigation_verdict(*target, Frame::Main, *service),
              navigation_verdict(*target, true, *service));
    EXPECT_EQ(navigation_verdict(*target, Frame::SubFrame, *service),
              navigation_verdict(*target, false, *service));
  }
}

}  // namespace
}  // namespace vellumo::policy
