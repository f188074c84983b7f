// How the client draws on a machine without a GPU (Xvfb: GL is llvmpipe), seen from outside: by
// default the web content composites without GL (the engine starts no compositor threads in the
// web content process), the program's own switch brings the accelerated path back, and the
// dashboard shows either way.

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "harness/deadline.h"
#include "harness/process_stats.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

struct RenderingCase {
  std::string name;
  Environment env;
  bool compositor_threads;  // the engine's accelerated compositing in the web content process
};

class RenderingTest : public ClientTest, public ::testing::WithParamInterface<RenderingCase> {
 protected:
  void configure_session(SessionOptions& options) override { options.extra_env = GetParam().env; }
};

TEST_P(RenderingTest, SoftwareGlDrawsWithoutTheEngineCompositorUnlessAskedFor) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  auto top = wait_for_page(demo::colours::kDashboard, "dashboard");
  ASSERT_TRUE(top) << top.error().message;

  // The page's web content process: the first the client started (its first view is the main
  // window's); the spare view made after the page loaded has one of its own, newer.
  std::optional<pid_t> page_process;
  ASSERT_TRUE(poll_until(
      [&] {
        page_process = oldest_process(web_content_processes(client_->pid()));
        return page_process.has_value();
      },
      kPageTimeout));
  std::vector<std::string> compositor;
  // Compositor threads start with the first composited frame: give them the time to show up.
  poll_until(
      [&] {
        compositor.clear();
        for (const std::string& name : thread_names(*page_process)) {
          if (name.find("Compositor") != std::string::npos) {
            compositor.push_back(name);
          }
        }
        return !compositor.empty();
      },
      3s);
  EXPECT_EQ(!compositor.empty(), GetParam().compositor_threads)
      << compositor.size() << " compositor threads";
  std::this_thread::sleep_for(2s);
  std::cout << "[ measure ] " << GetParam().name << ": process tree PSS "
            << group_pss_kib(client_->pid()) / 1024 << " MiB\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderingTest,
    ::testing::Values(RenderingCase{"Default", {}, false},
                      RenderingCase{"ForcedHardware", {"VELLUMO_RENDERING=hardware"}, true},
                      RenderingCase{
                          "UsersOwnEngineSwitchWins", {"WEBKIT_FORCE_COMPOSITING_MODE=1"}, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumo::e2e
