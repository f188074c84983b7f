#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "app/fatal.h"

namespace vellumo::app {
namespace {

using namespace std::chrono_literals;

// The ending program waits for its workers, but never longer than it says.
TEST(Workers, TheEndWaitsForRunningWorkersUpToItsDeadline) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto finished = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < 3; ++i) {
    spawn_worker([released, finished] {
      released.wait();
      ++*finished;
    });
  }
  // Held by something outside: the wait gives up at its deadline.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait_for_workers(100ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  EXPECT_EQ(finished->load(), 0);

  release.set_value();
  EXPECT_TRUE(wait_for_workers(5s));
  EXPECT_EQ(finished->load(), 3);
  // Nothing left: no wait at all.
  EXPECT_TRUE(wait_for_workers(0ms));
}

TEST(Workers, AWorkersCapturesAreReleasedBeforeItCountsAsEnded) {
  auto share = std::make_shared<int>(7);
  std::weak_ptr<int> watched = share;
  spawn_worker([share = std::move(share)] { (void)share; });
  ASSERT_TRUE(wait_for_workers(5s));
  EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace vellumo::app
