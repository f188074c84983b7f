// The engine's floor: a window with one WebKitWebView on the URL given as the last argument,
// nothing else. The start-up benchmark runs it beside the client. It builds against either toolkit
// the client builds against, chosen by the GTK headers it is compiled with: GTK 4 + WebKitGTK 6.0
// or GTK 3 + WebKitGTK 4.1. Options and behaviour are the same for both.
//
//   bare_webview [--software] [--related] [--new-windows] [--navigation-api] URL
//
// For the window benchmark it can also open more windows, one per SIGUSR1, on URL/attachments/K
// (K = 1, 2, ...), each with a web view of its own as the client builds attachment windows; with
// --related that view is built related to the first window's view. --software draws the way the
// client does where GL runs in software: on GTK 4 the toolkit's cairo renderer (unless
// GSK_RENDERER is set; GTK 3 always draws with cairo) and on both the web views'
// hardware-acceleration policy "never". Every window prints a line on standard output when its web
// content process ends: "window K: web process terminated (reason R)", K = 0 for the first window.
//
// For the instant benchmark: --new-windows lets a page open windows (window.open, target=_blank
// links) the way the engine asks for them, a window per request with a view related to the
// opener's, as the engine requires; without it such requests open nothing. --navigation-api
// switches on the engine's navigation API (off by default), which the client's windows run with.
//
// The web content processes run in the engine's sandbox on both toolkits, as the client's do:
// WebKitGTK 6.0 always sandboxes them, WebKitGTK 4.1 only when the application asks for it. The
// engine's WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS still turns it off on both.
//
// Everything here runs on the main thread; the windows live until the program ends.

#include <glib-unix.h>
#include <gtk/gtk.h>
#if GTK_MAJOR_VERSION == 3
#include <webkit2/webkit2.h>
#else
#include <webkit/webkit.h>
#endif

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "glib_owners/owners.h"

namespace {

namespace glib = vellumo::glib;

struct Options {
  bool software = false;
  bool related = false;
  bool new_windows = false;
  bool navigation_api = false;
  std::string url;
};

struct Program {
  Options options;
  WebKitWebView* first = nullptr;  // owned by its window
  int windows = 0;
  std::vector<glib::SignalConnection> connections;
};

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer number) {
  std::printf("window %d: web process terminated (reason %d)\n", GPOINTER_TO_INT(number),
              static_cast<int>(reason));
  std::fflush(stdout);
}

// The toolkit owns the window it returns (GTK keeps every toplevel until it is destroyed).
GtkWidget* new_window_with(GtkWidget* child) {
#if GTK_MAJOR_VERSION == 3
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1320, 860);
  gtk_container_add(GTK_CONTAINER(window), child);
  gtk_widget_show_all(window);
#else
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1320, 860);
  gtk_window_set_child(GTK_WINDOW(window), child);
#endif
  return window;
}

// The engine's name of its navigation API in WebKitGTK 2.50, the same on both toolkits.
constexpr const char* kNavigationApiFeature = "NavigationAPI";

bool enable_feature(WebKitSettings* settings, const char* identifier) {
  glib::Unique<WebKitFeatureList, webkit_feature_list_unref> all(
      webkit_settings_get_all_features());
  bool found = false;
  for (gsize i = 0; i < webkit_feature_list_get_length(all.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(all.get(), i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), identifier) == 0) {
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
      found = true;
    }
  }
  return found;
}

glib::GObjectPtr<WebKitSettings> new_settings(const Options& options) {
  auto settings = glib::GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  if (options.software) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // Checked once in main, so a missing feature cannot pass silently here.
  if (options.navigation_api)
    enable_feature(settings.get(), kNavigationApiFeature);
  return settings;
}

GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction*, gpointer data);

// Returns the new window; its view is the window's only child.
GtkWidget* open_window(Program& program, const std::string& url) {
  auto settings = new_settings(program.options);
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
  if (program.options.new_windows)
    program.connections.emplace_back(view, "create", G_CALLBACK(on_create), &program);
  ++program.windows;

  GtkWidget* window = new_window_with(view);
  if (program.first == nullptr)
    program.first = WEBKIT_WEB_VIEW(view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  gtk_window_present(GTK_WINDOW(window));
  return window;
}

// The engine loads the page into the view it gets back; the window is shown at once rather than at
// the view's "ready-to-show", which only says the page asked for no particular size.
GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction*, gpointer data) {
  auto& program = *static_cast<Program*>(data);
  auto settings = new_settings(program.options);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings.get(),
                                            "related-view", opener, nullptr));
  program.connections.emplace_back(view, "web-process-terminated",
                                   G_CALLBACK(on_web_process_terminated),
                                   GINT_TO_POINTER(program.windows));
  program.connections.emplace_back(view, "create", G_CALLBACK(on_create), &program);
  ++program.windows;
  gtk_window_present(GTK_WINDOW(new_window_with(view)));
  return view;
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
    } else if (arg == "--new-windows") {
      options.new_windows = true;
    } else if (arg == "--navigation-api") {
      options.navigation_api = true;
    } else if (i == argc - 1 && arg.rfind("--", 0) != 0) {
      options.url = arg;
    } else {
      return false;
    }
  }
  return !options.url.empty();
}

// Lets the window close as usual (returns FALSE).
#if GTK_MAJOR_VERSION == 3
gboolean on_first_window_close(GtkWidget*, GdkEvent*, gpointer loop) {
#else
gboolean on_first_window_close(GtkWindow*, gpointer loop) {
#endif
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return FALSE;
}

bool init_toolkit() {
#if GTK_MAJOR_VERSION == 3
  // The options are parsed already; GTK 3 gets none of them.
  return gtk_init_check(nullptr, nullptr);
#else
  return gtk_init_check();
#endif
}

}  // namespace

int main(int argc, char** argv) {
  Program program;
  if (!parse(argc, argv, program.options)) {
    g_printerr("usage: %s [--software] [--related] [--new-windows] [--navigation-api] URL\n",
               argv[0]);
    return 2;
  }
#if GTK_MAJOR_VERSION != 3
  // The toolkit reads its renderer when the first window is realized.
  if (program.options.software)
    g_setenv("GSK_RENDERER", "cairo", FALSE);
#endif
  if (!init_toolkit()) {
    g_printerr("cannot open a display\n");
    return 1;
  }
#if GTK_MAJOR_VERSION == 3
  // Read when the first web content process starts, so before the first view.
  webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
#endif
  if (program.options.navigation_api) {
    auto probe = glib::GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    if (!enable_feature(probe.get(), kNavigationApiFeature)) {
      g_printerr("this engine has no feature %s\n", kNavigationApiFeature);
      return 1;
    }
  }
  glib::MainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  GtkWidget* first_window = open_window(program, program.options.url);
  // Closing the first window ends the program. GTK 4 emits "destroy" only once the last reference
  // is gone, and the connection holds one, so the close request itself is what ends it there.
#if GTK_MAJOR_VERSION == 3
  program.connections.emplace_back(first_window, "delete-event", G_CALLBACK(on_first_window_close),
                                   loop.get());
#else
  program.connections.emplace_back(first_window, "close-request", G_CALLBACK(on_first_window_close),
                                   loop.get());
#endif
  {
    const glib::Source open_source(g_unix_signal_add(SIGUSR1, on_open_signal, &program));
    g_main_loop_run(loop.get());
  }
  program.connections.clear();
  return 0;
}
