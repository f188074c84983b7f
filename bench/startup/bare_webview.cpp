// The engine's floor: a GTK 4 window with one WebKitWebView on the URL given as the last argument,
// nothing else. The start-up benchmark runs it beside the client.
//
//   bare_webview [--software] [--related] URL
//
// For the window benchmark it can also open more windows, one per SIGUSR1, on URL/attachments/K
// (K = 1, 2, ...), each with a web view of its own as the client builds attachment windows; with
// --related that view is built related to the first window's view. --software draws the way the
// client does where GL runs in software: the toolkit's cairo renderer (unless GSK_RENDERER is set)
// and the web views' hardware-acceleration policy "never". Every window prints a line on standard
// output when its web content process ends: "window K: web process terminated (reason R)", K = 0
// for the first window.
//
// Everything here runs on the main thread; the windows live until the program ends.

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/gobject_ptr.h"

namespace {

using vellumo::shell::gtk::GObjectPtr;
using vellumo::shell::gtk::SignalConnection;

struct Options {
  bool software = false;
  bool related = false;
  std::string url;
};

struct Program {
  Options options;
  WebKitWebView* first = nullptr;  // owned by its window
  int windows = 0;
  std::vector<SignalConnection> connections;
};

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer number) {
  std::printf("window %d: web process terminated (reason %d)\n", GPOINTER_TO_INT(number),
              static_cast<int>(reason));
  std::fflush(stdout);
}

WebKitWebView* open_window(Program& program, const std::string& url) {
  auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  if (program.options.software) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // The first view starts the engine's processes; with --related every later view shares its web
  // content process, otherwise each gets its own, as the client's windows do.
  GtkWidget* view = nullptr;
  if (program.options.related && program.first != nullptr) {
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings.get(), "related-view",
                                   program.first, nullptr));
  } else {
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings.get(), nullptr));
  }
  program.connections.emplace_back(view, "web-process-terminated",
                                   G_CALLBACK(on_web_process_terminated),
                                   GINT_TO_POINTER(program.windows));
  ++program.windows;

  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1320, 860);
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  gtk_window_present(GTK_WINDOW(window));
  return WEBKIT_WEB_VIEW(view);
}

gboolean on_open_signal(gpointer data) {
  auto& program = *static_cast<Program*>(data);
  open_window(program, program.options.url + "/attachments/" + std::to_string(program.windows));
  return G_SOURCE_CONTINUE;
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--software") {
      options.software = true;
    } else if (arg == "--related") {
      options.related = true;
    } else if (i == argc - 1 && arg.rfind("--", 0) != 0) {
      options.url = arg;
    } else {
      return false;
    }
  }
  return !options.url.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Program program;
  if (!parse(argc, argv, program.options)) {
    g_printerr("usage: %s [--software] [--related] URL\n", argv[0]);
    return 2;
  }
  // The toolkit reads its renderer when the first window is realized.
  if (program.options.software)
    g_setenv("GSK_RENDERER", "cairo", FALSE);
  if (!gtk_init_check()) {
    g_printerr("cannot open a display\n");
    return 1;
  }
  std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop(g_main_loop_new(nullptr, FALSE),
                                                                &g_main_loop_unref);
  program.first = open_window(program, program.options.url);
  // Closing the first window ends the program.
  program.connections.emplace_back(
      gtk_widget_get_root(GTK_WIDGET(program.first)), "destroy",
      G_CALLBACK(+[](GtkWidget*, gpointer l) { g_main_loop_quit(static_cast<GMainLoop*>(l)); }),
      loop.get());
  const guint open_source = g_unix_signal_add(SIGUSR1, on_open_signal, &program);
  g_main_loop_run(loop.get());
  g_source_remove(open_source);
  program.connections.clear();
  return 0;
}
