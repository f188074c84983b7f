#pragma once
// Which of a page's requests for a new window go on to the product: one per press of a key or a
// mouse button in the window (see core/browser/user_activation.h). The engine asks for each
// window.open() and each link to a new window alone, and lends one click's gesture to every one of
// them, so it cannot tell a burst from one request. Main thread only.

namespace vellumo::shell::gtk {

struct WindowRecord;

// Watches the record's window for presses, before any of its widgets (the web view included)
// sees them; the controller's connection is one of the record's signals.
void watch_presses(WindowRecord& record);

// Whether the page's request for a new window may go on; uses the press up when it may.
bool grant_new_window(WindowRecord& record);

}  // namespace vellumo::shell::gtk
