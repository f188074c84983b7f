#pragma once
// Printing a window's page through the toolkit's print dialog. Main thread only.
//
// The engine's own answer to window.print() depends on the desktop: it may ask a desktop portal,
// which where it does not answer cancels the print without a word, and otherwise runs a dialog of
// its own that waits in a nested loop. Every request to print (the page's, Ctrl+P) shows the
// toolkit's dialog here instead, one per window, and hands its choices to the engine, which then
// prints without asking again. A view without a live web content process is never handed to the
// engine's print call, which crashes on it.

#include <memory>
#include <vector>

#include "glib_owners/owners.h"
#include "shell/gtk/support/toolkit.h"

namespace vellumo::shell::gtk {

struct WindowRecord;

// One print request of a window: its dialog while it shows, then the engine's operation until it
// has finished.
struct PrintRequest {
  WindowRecord* record = nullptr;
  glib::GObjectPtr<WebKitPrintOperation> operation;
  glib::GObjectPtr<GtkWindow> dialog;
  std::vector<glib::SignalConnection> signals;
  bool printing = false;  // the dialog was answered and the engine prints
  ~PrintRequest();
};

// Shows the print dialog for `operation` (one of the engine's, or a new one for the view) over the
// record's window. While a dialog or a print of the window is under way a further request is
// dropped: a page that calls print() in a loop gets one dialog.
void request_print(WindowRecord& record, WebKitPrintOperation* operation);

// The print dialog for the window's page, as the user asked for it (Ctrl+P).
void print_page(WindowRecord& record);

// The view's web content process has ended: a dialog still open closes without printing, with one
// line on standard error, as its choices would go to a view with nothing to print.
void end_print_without_page(WindowRecord& record);

}  // namespace vellumo::shell::gtk
