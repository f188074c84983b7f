#pragma once
// The navigation decision for one URL in one frame, before anything is done about it. Pure; any
// thread.

#include <optional>

#include "core/policy/action_frame.h"
#include "core/url/url.h"

namespace vellumo::policy {

enum class Verdict {
  Proceed,               // hand the navigation on
  Cancel,                // refuse it silently
  CancelAndOpenBrowser,  // refuse it here; the default browser shows it
  CancelAndRetry,        // the offline page's retry: refuse it and send the window to the dashboard
  DeferToResponse,       // hand it on undecided: its response, whose frame is known, decides
};

// The first rule that fires decides: about:blank and about:srcdoc pass in every frame; the offline
// page's address loads only in the main frame without a query, and with the query "retry" in the
// main frame it means a retry; everything else goes by its link class.
Verdict navigation_verdict(const url::Url& target, bool main_frame, const url::Url& service);

// The same for an action of a known frame. With the frame unknown, what does not depend on it is
// decided: about:blank and about:srcdoc and the service's own pages pass, the offline page and its
// retry (main frame only, and only on a person's or the program's behalf) and blocked URLs are
// refused; another site's URL is deferred, as the browser must be opened for the main frame only.
Verdict navigation_verdict(const url::Url& target, Frame frame, const url::Url& service);

// The retry is the offline page's own link: it counts only while the offline page is what the
// view shows (`shown`: the page the view last committed, if any). Asked for from anywhere else
// (a page of the service, a script) it is refused; every other verdict stands.
Verdict retry_only_from_offline_page(Verdict verdict, const std::optional<url::Url>& shown);

// The client's own pages (the offline page) show only when the client itself loads them: a page's
// link there, a script's move or a history step back onto one would show "not reachable" over a
// service that answers. Every other verdict stands.
Verdict own_pages_only_for_program(Verdict verdict, const url::Url& target,
                                   bool started_by_program);

}  // namespace vellumo::policy
