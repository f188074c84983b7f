#include "shell/gtk/window/print.h"

#include <gtk/gtkunixprint.h>

#include <string>

#include "core/support/error_line.h"
#include "shell/gtk/app_core.h"
#include "shell/gtk/support/text.h"
#include "shell/gtk/window/window_record.h"

namespace vellumo::shell::gtk {
namespace {

constexpr const char* kNoPageToPrint =
    "Vellumo could not print the page: the page's web content process has ended";

// The request ends after the signal that ended it has returned: its connections are still in use.
void finish_later(WindowRecord& r) {
  std::uint64_t id = r.id;
  (void)r.core->post([core = r.core->shared_from_this(), id] {
    if (WindowRecord* found = core->find(id))
      found->print.reset();
  });
}

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer) {
  write_error_line(std::string("Vellumo could not print the page: ") +
                   (error != nullptr ? text_or_empty(error->message) : "unknown error"));
}

void on_print_finished(WebKitPrintOperation*, gpointer data) {
  auto* request = static_cast<PrintRequest*>(data);
  finish_later(*request->record);
}

void on_dialog_response(GtkDialog* dialog, int response, gpointer data) {
  auto* request = static_cast<PrintRequest*>(data);
  WindowRecord& r = *request->record;
  gtk_widget_hide(GTK_WIDGET(dialog));
  if (response != GTK_RESPONSE_OK || r.destroyed) {
    finish_later(r);
    return;
  }
  if (r.process_ended) {
    write_error_line(kNoPageToPrint);
    finish_later(r);
    return;
  }
  auto* unix_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
  auto settings =
      glib::GObjectPtr<GtkPrintSettings>::adopt(gtk_print_unix_dialog_get_settings(unix_dialog));
  // The engine looks the printer up by the name in the settings.
  if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(unix_dialog))
    gtk_print_settings_set_printer(settings.get(), gtk_printer_get_name(printer));
  WebKitPrintOperation* operation = request->operation.get();
  webkit_print_operation_set_print_settings(operation, settings.get());
  if (GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(unix_dialog))
    webkit_print_operation_set_page_setup(operation, setup);
  request->signals.emplace_back(operation, "failed", G_CALLBACK(on_print_failed), request);
  request->signals.emplace_back(operation, "finished", G_CALLBACK(on_print_finished), request);
  request->printing = true;
  webkit_print_operation_print(operation);
}

}  // namespace

PrintRequest::~PrintRequest() {
  signals.clear();
  if (dialog)
    tk::destroy_window(dialog.get());
}

void request_print(WindowRecord& r, WebKitPrintOperation* operation) {
  // The engine's print call on a view whose web content process is gone ends the whole program
  // inside the engine: such a view has nothing to print, and no dialog is shown for it.
  if (r.print || r.destroyed || r.process_ended)
    return;
  auto request = std::make_unique<PrintRequest>();
  request->record = &r;
  request->operation = glib::GObjectPtr<WebKitPrintOperation>::ref(operation);
  GtkWidget* dialog = gtk_print_unix_dialog_new("Drucken", r.window.get());
  request->dialog = glib::GObjectPtr<GtkWindow>::ref(GTK_WINDOW(dialog));
  auto* unix_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
  gtk_print_unix_dialog_set_embed_page_setup(unix_dialog, TRUE);
  // The engine renders the pages itself: "Print to File" offers PDF, and the dialog offers what
  // the engine can do with the page's layout.
  gtk_print_unix_dialog_set_manual_capabilities(
      unix_dialog, static_cast<GtkPrintCapabilities>(
                       GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                       GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                       GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_GENERATE_PDF));
  if (GtkPrintSettings* earlier = webkit_print_operation_get_print_settings(operation))
    gtk_print_unix_dialog_set_settings(unix_dialog, earlier);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  request->signals.emplace_back(dialog, "response", G_CALLBACK(on_dialog_response), request.get());
  r.print = std::move(request);
  gtk_window_present(GTK_WINDOW(dialog));
}

void end_print_without_page(WindowRecord& r) {
  if (!r.print || r.print->printing)
    return;
  write_error_line(kNoPageToPrint);
  // Called from the engine's signal on the view, not from one of the request's own.
  r.print.reset();
}

void print_page(WindowRecord& r) {
  auto operation =
      glib::GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(r.view.get()));
  request_print(r, operation.get());
}

}  // namespace vellumo::shell::gtk
