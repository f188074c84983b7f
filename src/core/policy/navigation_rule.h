#pragma once
// The navigation decision for one URL in one frame, before anything is done about it. Pure; any
// thread.

#include "core/url/url.h"

namespace vellumo::policy {

enum class Verdict {
  Proceed,               // hand the navigation on
  Cancel,                // refuse it silently
  CancelAndOpenBrowser,  // refuse it here; the default browser shows it
  CancelAndRetry,        // the offline page's retry: refuse it and send the window to the dashboard
};

// The first rule that fires decides: about:blank and about:srcdoc pass in every frame; the offline
// page's address loads only in the main frame without a query, and with the query "retry" in the
// main frame it means a retry; everything else goes by its link class.
Verdict navigation_verdict(const url::Url& target, bool main_frame, const url::Url& service);

}  // namespace vellumo::policy
