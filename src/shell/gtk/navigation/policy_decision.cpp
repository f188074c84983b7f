#include "shell/gtk/navigation/policy_decision.h"

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include "glib_owners/owners.h"

namespace vellumo::shell::gtk {
namespace {

// Runs `f` on `main`: at once when already there, else from the default main context. The engine
// accepts answers from any thread without complaint, but touching it off the main thread races
// with everything else it does.
void on_main(std::thread::id main, std::function<void()> f) {
  if (std::this_thread::get_id() == main) {
    f();
    return;
  }
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(f)),
      [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// Answers once; a decision that nobody answered is cancelled when the last copy of its handler
// goes away, so the engine never waits forever.
class PendingDecision {
 public:
  explicit PendingDecision(std::function<void(Policy)> apply)
      : main_(std::this_thread::get_id()), apply_(std::move(apply)) {}
  ~PendingDecision() {
    if (!answered_.exchange(true))
      on_main(main_, [apply = std::move(apply_)] { apply(Policy::Cancel); });
  }
  PendingDecision(const PendingDecision&) = delete;
  PendingDecision& operator=(const PendingDecision&) = delete;

  void answer(Policy policy) {
    if (answered_.exchange(true))
      return;
    on_main(main_, [apply = std::move(apply_), policy] { apply(policy); });
  }

 private:
  std::thread::id main_;
  std::atomic<bool> answered_{false};
  std::function<void(Policy)> apply_;  // moved out by whichever answer comes first
};

void apply_to(WebKitPolicyDecision* decision, Policy policy) {
  switch (policy) {
    case Policy::Allow:
      webkit_policy_decision_use(decision);
      return;
    case Policy::Cancel:
      webkit_policy_decision_ignore(decision);
      return;
    case Policy::Download:
      webkit_policy_decision_download(decision);
      return;
  }
  webkit_policy_decision_ignore(decision);
}

}  // namespace

DecisionHandler make_main_thread_handler(std::function<void(Policy)> apply) {
  auto pending = std::make_shared<PendingDecision>(std::move(apply));
  return [pending](Policy policy) { pending->answer(policy); };
}

DecisionHandler make_decision_handler(WebKitPolicyDecision* decision) {
  // The reference travels with the answer, so it is released on the main thread too.
  return make_main_thread_handler([d = glib::GObjectPtr<WebKitPolicyDecision>::ref(decision)](
                                      Policy policy) { apply_to(d.get(), policy); });
}

}  // namespace vellumo::shell::gtk
