// Answers to the engine's policy decisions reach it on the main thread only, exactly once, however
// the product's delegate hands them over. No display needed: only GLib's default main context.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "shell/gtk/navigation/policy_decision.h"

namespace vellumo::shell::gtk {
namespace {

using namespace std::chrono_literals;

struct Applied {
  std::vector<Policy> answers;
  std::vector<std::thread::id> threads;
  std::optional<std::thread::id> released_on;
};

// Stands for the engine's decision object: notes the thread that lets go of it last.
struct Release {
  explicit Release(Applied* a) : applied(a) {}
  Release(const Release&) = delete;
  Release& operator=(const Release&) = delete;
  ~Release() { applied->released_on = std::this_thread::get_id(); }
  Applied* applied;
};

// Notes where the wrapped answer ran.
struct Recorder {
  Applied* applied;
  std::shared_ptr<Release> decision = std::make_shared<Release>(applied);
  void operator()(Policy p) const {
    applied->answers.push_back(p);
    applied->threads.push_back(std::this_thread::get_id());
  }
};

// Iterates the default main context until `done` or the deadline.
template <class F>
bool pump_until(F done, std::chrono::milliseconds deadline = 2s) {
  auto until = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

enum class Way { AnswerOnMain, AnswerOnWorker, DropOnWorker, AnswerTwiceOnWorkers };

struct Case {
  const char* name;
  Way way;
  Policy given;
  Policy expected;
};

class PolicyDecisionTest : public ::testing::TestWithParam<Case> {};

TEST_P(PolicyDecisionTest, TheAnswerRunsOnceOnTheMainThread) {
  const Case& c = GetParam();
  Applied applied;
  const auto main = std::this_thread::get_id();
  std::optional<DecisionHandler> handler = make_main_thread_handler(Recorder{&applied});
  switch (c.way) {
    case Way::AnswerOnMain:
      (*handler)(c.given);
      // On the main thread the engine is answered before the call returns.
      EXPECT_EQ(applied.answers.size(), 1u);
      break;
    case Way::AnswerOnWorker:
      std::thread([h = std::move(*handler), &c] { h(c.given); }).join();
      break;
    case Way::DropOnWorker:
      std::thread([h = std::move(*handler)] { (void)h; }).join();
      break;
    case Way::AnswerTwiceOnWorkers: {
      DecisionHandler a = *handler;
      DecisionHandler b = *handler;
      std::thread t1([&] { a(c.given); });
      std::thread t2([&] { b(Policy::Download); });
      t1.join();
      t2.join();
      break;
    }
  }
  handler.reset();
  ASSERT_TRUE(pump_until([&] { return !applied.answers.empty(); }));
  // A late second answer would have been queued by now too.
  pump_until([] { return false; }, 50ms);
  ASSERT_EQ(applied.answers.size(), 1u);
  if (c.way != Way::AnswerTwiceOnWorkers) {
    EXPECT_EQ(applied.answers[0], c.expected);
  }
  EXPECT_EQ(applied.threads[0], main);
  ASSERT_TRUE(pump_until([&] { return applied.released_on.has_value(); }));
  EXPECT_EQ(*applied.released_on, main);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PolicyDecisionTest,
    ::testing::Values(
        Case{"AnsweredOnMain", Way::AnswerOnMain, Policy::Allow, Policy::Allow},
        Case{"AnsweredOnAWorker", Way::AnswerOnWorker, Policy::Download, Policy::Download},
        Case{"DroppedUnansweredOnAWorker", Way::DropOnWorker, Policy::Allow, Policy::Cancel},
        Case{"AnsweredByTwoWorkersAtOnce", Way::AnswerTwiceOnWorkers, Policy::Allow,
             Policy::Allow}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::shell::gtk
