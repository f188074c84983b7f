/*
 * Tests for run_entry against a fresh FakePlatform per case, checking the exit status, the exact
 * text written to stderr, and what reached the fake platform and shell. The cases cover a bad
 * service URL, a normal start, a failed build, a failing menu creation, the registered handlers,
 * and a failing setup step.
 */
#include <gtest/gtest.h>

#include "app/entry.h"
#include "fake_shell.h"

namespace vellumo::app {
namespace {

TEST(Entry, AnUnparseableServiceUrlEndsBeforeAnyBuilderExists) {
  // The cases are plain text, a scheme with no host, an unclosed IPv6 bracket, and a space inside
  // the host.
  for (std::string_view bad : {"not a url", "https://", "http://[::1", "https://exa mple.com"}) {
    SCOPED_TRACE(bad);
    testing::FakePlatform platform;
    ::testing::internal::CaptureStderr();
    int status = run_entry({bad}, platform);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // builds counts calls to FakePlatform::build, so zero shows the URL was rejected before any
    // application was built.
    EXPECT_EQ(platform.builds, 0);
    EXPECT_TRUE(platform.shell->log().empty());
    // The error must be one line that starts with "Error: ": it has exactly one newline, and that
    // newline is the last character.
    ASSERT_EQ(err.rfind("Error: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.back(), '\n');
  }
}

TEST(Entry, StartsAndShowsTheDashboard) {
  // With or without a trailing slash, the origin must give the same dashboard URL with a single
  // slash.
  for (std::string_view origin : {"https://app.vellumo.example", "https://app.vellumo.example/"}) {
    SCOPED_TRACE(origin);
    testing::FakePlatform platform;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_entry({origin}, platform), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // setup_result is filled by FakeApp::run from the builder's setup callback, so it must exist
    // and hold success.
    ASSERT_TRUE(platform.setup_result && *platform.setup_result);
    auto main = platform.shell->window("main");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->url, "https://app.vellumo.example/dashboard");
    // The generated configuration reached the shell, with the built-in page in it.
    ASSERT_TRUE(platform.config);
    EXPECT_TRUE(platform.config->get_asset("/error.html"));
    EXPECT_FALSE(platform.config->get_asset("/missing.html"));
    // 16384 bytes of RGBA is 4096 pixels at four bytes each.
    EXPECT_EQ(platform.config->default_window_icon.rgba.size(), 16384u);
  }
}

TEST(Entry, AFailedBuildEndsWithTheShellsError) {
  testing::FakePlatform platform;
  // fail_build makes FakePlatform::build refuse before the menu is made, and run_entry prints that
  // error in its debug form.
  platform.fail_build = true;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_entry({"https://app.vellumo.example"}, platform), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Error: Error { message: \"menu could not be built\" }\n");
}

// The menu is part of building the application: a creation that fails ends the start like any
// failed build, before a window exists.
TEST(Entry, AFailingMenuEndsTheStartWithItsError) {
  testing::FakePlatform platform;
  // With fail_at 4, the first four creations succeed and the fifth fails, because created.size()
  // is then 4.
  platform.menus.fail_at = 4;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_entry({"https://app.vellumo.example"}, platform), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Error: Error { message: \"creation 4 failed\" }\n");
  EXPECT_FALSE(platform.shell->window("main"));
}

TEST(Entry, RegistersTheMenuAndTheSecondLaunchHandler) {
  testing::FakePlatform platform;
  ASSERT_EQ(run_entry({"https://app.vellumo.example"}, platform), 0);
  ASSERT_TRUE(platform.menu_bar);
  // The bar built through the builder's menu callback must hold four submenus.
  EXPECT_EQ(platform.menu_bar->submenus.size(), 4u);
  EXPECT_TRUE(platform.on_menu_event);
  EXPECT_TRUE(platform.second_instance);
}

TEST(Entry, ASetupFailureEndsTheProgramWithItsLineAndStatus101) {
  testing::FakePlatform platform;
  // Failing "build" makes FakeShell::build_window refuse, so setup returns an error and
  // FakeApp::run passes it back.
  platform.shell->failing.insert("build");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_entry({"https://app.vellumo.example"}, platform), 101);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Failed to setup app: window could not be built\n");
  ASSERT_TRUE(platform.setup_result);
  EXPECT_FALSE(*platform.setup_result);
}

}  // namespace
}  // namespace vellumo::app
