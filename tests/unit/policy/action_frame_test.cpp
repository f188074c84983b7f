// Which frame an action is taken for, and what an action of an unknown frame may do.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/policy/action_frame.h"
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
using R = FrameReport;

struct FrameCase {
  std::string_view name;
  ActionFacts facts;
  Frame expected;
  bool exact;
};

class FrameOfAction : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameOfAction, FromTheActionsFacts) {
  const ActionFrame found = action_frame(GetParam().facts);
  EXPECT_STREQ(frame_name(found.frame), frame_name(GetParam().expected));
  EXPECT_EQ(found.exact, GetParam().exact);
}

// Facts: kind, gesture, redirect, started by the program, main frame's address is the target,
// the page's report.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameOfAction,
    ::testing::Values(
        // What a person asked for is the main frame's, redirected or not, as long as nothing
        // better is known.
        FrameCase{"link click", {K::LinkClicked, true, false, false, false}, Frame::Main, false},
        FrameCase{"link click redirected",
                  {K::LinkClicked, true, true, false, false},
                  Frame::Main,
                  false},
        FrameCase{"form", {K::FormSubmitted, true, false, false, false}, Frame::Main, false},
        FrameCase{
            "form redirected", {K::FormSubmitted, true, true, false, false}, Frame::Main, false},
        FrameCase{
            "form again", {K::FormResubmitted, true, false, false, false}, Frame::Main, false},
        // A click or a form without a gesture and without a report: a sandboxed frame's script
        // clicking its own links, a form aimed at a named iframe that has not loaded yet.
        FrameCase{"scripted link click",
                  {K::LinkClicked, false, false, false, false},
                  Frame::SubFrame,
                  false},
        FrameCase{"scripted form",
                  {K::FormSubmitted, false, false, false, false},
                  Frame::SubFrame,
                  false},
        FrameCase{"scripted form again",
                  {K::FormResubmitted, false, false, false, false},
                  Frame::SubFrame,
                  false},
        // Redirected, it is decided at its response, which names the frame.
        FrameCase{"scripted form redirected",
                  {K::FormSubmitted, false, true, false, false},
                  Frame::Unknown,
                  false},
        FrameCase{"history step", {K::BackForward, false, false, false, false}, Frame::Main, false},
        FrameCase{"reload", {K::Reload, false, false, false, false}, Frame::Main, false},
        FrameCase{"reload redirected", {K::Reload, false, true, false, false}, Frame::Main, false},
        FrameCase{"gesture", {K::Other, true, false, false, false}, Frame::Main, false},
        FrameCase{"gesture redirected", {K::Other, true, true, false, false}, Frame::Main, false},
        // The program's own loads, whatever anything else says.
        FrameCase{"program's load", {K::Other, false, false, true, false}, Frame::Main, true},
        FrameCase{"program's load, stray nested report",
                  {K::Other, false, false, true, false, R::NestedWindow},
                  Frame::Main,
                  true},
        // A redirect of type "other" without a gesture: the program's own load and an iframe's
        // look alike, unless the engine already moved the main frame's address to the target.
        FrameCase{"redirect", {K::Other, false, true, false, false}, Frame::Unknown, false},
        FrameCase{
            "redirect of the main frame", {K::Other, false, true, false, true}, Frame::Main, true},
        // Without a report, a person or the program behind it: an iframe's load or a script's.
        FrameCase{
            "script or iframe", {K::Other, false, false, false, false}, Frame::SubFrame, false},
        // The address fact speaks of redirects only: an iframe may load the page's own URL.
        FrameCase{"iframe at the page's address",
                  {K::Other, false, false, false, true},
                  Frame::SubFrame,
                  false},
        // The page's report names the frame, over kind and gesture both ways: a script moving the
        // top window, and a click or a form inside an iframe.
        FrameCase{"script moving the top window",
                  {K::Other, false, false, false, false, R::TopWindow},
                  Frame::Main,
                  true},
        FrameCase{"click inside an iframe",
                  {K::LinkClicked, true, false, false, false, R::NestedWindow},
                  Frame::SubFrame,
                  true},
        FrameCase{"form inside an iframe",
                  {K::FormSubmitted, false, false, false, false, R::NestedWindow},
                  Frame::SubFrame,
                  true},
        FrameCase{"history step of an iframe",
                  {K::BackForward, false, false, false, false, R::NestedWindow},
                  Frame::SubFrame,
                  true}),
    [](const auto& info) { return case_name(info.param.name); });

TEST(ReportMayFollow, OnlyForActionsThatCanHaveOne) {
  EXPECT_TRUE(report_may_follow({K::Other, false, false, false, false}));
  EXPECT_TRUE(report_may_follow({K::LinkClicked, true, false, false, false}));
  EXPECT_FALSE(report_may_follow({K::Other, false, false, false, false, R::TopWindow}));
  EXPECT_FALSE(report_may_follow({K::Other, false, false, false, false, R::NestedWindow}));
  EXPECT_FALSE(report_may_follow({K::Other, false, false, true, false}));
  EXPECT_FALSE(report_may_follow({K::Other, false, true, false, false}));
  EXPECT_FALSE(report_may_follow({K::LinkClicked, true, true, false, true}));
}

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
