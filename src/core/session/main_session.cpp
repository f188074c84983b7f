/*
 * Transitions on the MainSession record for the signed-out reset. A dashboard marks the window
 * signed in, and a later sign-in page decides one reset. The worker then records the reopen data,
 * which take_reopen hands to the rebuild or release_failed_reset drops. reset_pending blocks a
 * second reset until abandon_reset, release_failed_reset or end_reopen clears it.
 */
#include "core/session/main_session.h"

#include "core/policy/link_class.h"

namespace vellumo::session {

PageClass classify_page(const url::Url& page, const url::Url& service) {
  if (policy::classify_link(page, service) != policy::LinkClass::InApp)
    return PageClass::Other;
  const std::string path = page.pathname();
  if (path == "/dashboard" || path.starts_with("/dashboard/"))
    return PageClass::Dashboard;
  if (path == "/login")
    return PageClass::SignIn;
  return PageClass::Other;
}

void note_signed_in(MainSession& s) {
  s.signed_in = true;
}

bool decide_reset(MainSession& s) {
  if (!s.signed_in || s.reset_pending)
    return false;
  s.signed_in = false;
  s.reset_pending = true;
  return true;
}

void abandon_reset(MainSession& s) {
  s.reset_pending = false;
}

void record_reopen(MainSession& s, url::Url url, std::optional<Size> size,
                   std::optional<Position> position) {
  s.reopen_url = std::move(url);
  s.saved_size = size;
  s.saved_position = position;
}

bool release_failed_reset(MainSession& s) {
  // take_reopen has already emptied reopen_url, so the rebuild owns the reset and reset_pending
  // stays set.
  if (!s.reopen_url)
    return false;
  s.reopen_url.reset();
  s.reset_pending = false;
  return true;
}

std::optional<Reopen> take_reopen(MainSession& s) {
  s.signed_in = false;
  if (!s.reopen_url)
    return std::nullopt;
  Reopen r{std::move(*s.reopen_url), s.saved_size, s.saved_position};
  s.reopen_url.reset();
  return r;
}

void end_reopen(MainSession& s) {
  s.reset_pending = false;
}

}  // namespace vellumo::session
