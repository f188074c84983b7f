#include "shell/gtk/policy_decision.h"

#include <memory>

#include "shell/gtk/gobject_ptr.h"

namespace vellumo::shell::gtk {
namespace {

// Answers the engine once; a decision that nobody answered is ignored when the last copy of its
// handler goes away, so the engine never waits forever.
class PendingDecision {
 public:
  explicit PendingDecision(WebKitPolicyDecision* d)
      : decision_(GObjectPtr<WebKitPolicyDecision>::ref(d)) {}
  ~PendingDecision() {
    if (!answered_)
      webkit_policy_decision_ignore(decision_.get());
  }
  PendingDecision(const PendingDecision&) = delete;
  PendingDecision& operator=(const PendingDecision&) = delete;

  void answer(Policy policy) {
    if (answered_)
      return;
    answered_ = true;
    switch (policy) {
      case Policy::Allow:
        webkit_policy_decision_use(decision_.get());
        break;
      case Policy::Cancel:
        webkit_policy_decision_ignore(decision_.get());
        break;
      case Policy::Download:
        webkit_policy_decision_download(decision_.get());
        break;
    }
  }

 private:
  GObjectPtr<WebKitPolicyDecision> decision_;
  bool answered_ = false;
};

}  // namespace

DecisionHandler make_decision_handler(WebKitPolicyDecision* decision) {
  auto pending = std::make_shared<PendingDecision>(decision);
  return [pending](Policy policy) { pending->answer(policy); };
}

}  // namespace vellumo::shell::gtk
