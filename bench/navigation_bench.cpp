// What the page's navigate reports cost each navigation over a long session: a web view moves
// itself from page to page with location.href (each move a new session-history entry, as a
// person working in the service makes them), in three ways, in turn, in fresh views of one process
// against the demo service on loopback: without the engine's navigation API; with it but no
// listener; with it and the client's listener (as the client's windows run). Prints the median time
// from one page's load to the next for the first moves and for the last, per run and per way.
//
//   xvfb-run -a navigation_bench [--moves N] [--runs R]
//
// Main thread only, but for the demo service's own thread.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo_service.h"
#include "glib_owners/owners.h"
#include "shell/gtk/navigation/frame_reports.h"
#include "shell/gtk/support/toolkit.h"

namespace {

namespace glib = vellumo::glib;
using Clock = std::chrono::steady_clock;

// A small page that moves on to the next number right after its load event.
constexpr const char* kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>n</title>
</head><body><p id="n"></p><script>
const n = Number(new URLSearchParams(location.search).get('n') || 0);
document.getElementById('n').textContent = n;
window.addEventListener('load', () => setTimeout(() => { location.href = '?n=' + (n + 1); }, 0));
</script></body></html>
)";

struct Run {
  int moves = 0;
  std::vector<Clock::time_point> loads;
  GMainLoop* loop = nullptr;
};

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* run = static_cast<Run*>(data);
  if (event != WEBKIT_LOAD_FINISHED)
    return;
  run->loads.push_back(Clock::now());
  if (static_cast<int>(run->loads.size()) > run->moves) {
    webkit_web_view_stop_loading(view);
    g_main_loop_quit(run->loop);
  }
}

gboolean on_timeout(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

double median_ms(std::vector<double> v) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs one view through `moves` moves; the time of every load, or fewer when it stalled.
enum class Way { Off, ApiOnly, Reports };
constexpr const char* kWayNames[] = {"api off", "api only", "api+listener"};

void switch_api_on(WebKitSettings* settings) {
  vellumo::shell::gtk::FeatureListPtr all(webkit_settings_get_all_features());
  for (gsize i = 0; i < webkit_feature_list_get_length(all.get()); ++i) {
    WebKitFeature* f = webkit_feature_list_get(all.get(), i);
    if (vellumo::shell::gtk::kNavigationApiFeature == webkit_feature_get_identifier(f))
      webkit_settings_set_feature_enabled(settings, f, TRUE);
  }
}

std::vector<Clock::time_point> run_once(const std::string& url, Way way, int moves) {
  auto settings = glib::GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  auto content =
      glib::GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  if (way == Way::ApiOnly)
    switch_api_on(settings.get());
  if (way == Way::Reports &&
      !vellumo::shell::gtk::install_frame_listener(settings.get(), content.get())) {
    std::fprintf(stderr, "this engine has no navigation API\n");
    std::exit(1);
  }
#ifdef VELLUMO_GTK4
  GtkWidget* window = gtk_window_new();
#else
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
#endif
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings.get(),
                                            "user-content-manager", content.get(), nullptr));
  vellumo::shell::gtk::tk::set_child(window, view);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_window_present(GTK_WINDOW(window));

  Run run;
  run.moves = moves;
  glib::MainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  run.loop = loop.get();
  {
    glib::SignalConnection loads(view, "load-changed", G_CALLBACK(on_load_changed), &run);
    // Ends with the run, whether it fired (the view stalled) or not.
    const glib::Source deadline(
        g_timeout_add_seconds(static_cast<guint>(30 + moves / 5), on_timeout, run.loop));
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
    g_main_loop_run(run.loop);
    if (static_cast<int>(run.loads.size()) <= moves)
      std::fprintf(stderr, "stalled after %zu loads\n", run.loads.size());
  }
  vellumo::shell::gtk::tk::destroy_window(GTK_WINDOW(window));
  return run.loads;
}

// Milliseconds from each load to the next, for moves [from, to).
std::vector<double> gaps(const std::vector<Clock::time_point>& loads, int from, int to) {
  std::vector<double> out;
  for (int i = std::max(from, 1); i < to && i < static_cast<int>(loads.size()); ++i) {
    out.push_back(std::chrono::duration<double, std::milli>(loads[i] - loads[i - 1]).count());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int moves = 300;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--moves") == 0)
      moves = std::max(60, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--runs") == 0)
      runs = std::max(1, std::atoi(argv[i + 1]));
  }
  vellumo::shell::gtk::tk::init();
  auto service = vellumo::demo::DemoService::start({});
  if (!service) {
    std::fprintf(stderr, "demo service: %s\n", service.error().message.c_str());
    return 1;
  }
  (*service)->set_page_override("/bench", kPage);
  const std::string url = (*service)->origin() + "/bench?n=0";

  const int window = 50;  // moves per median
  std::vector<double> first[3], last[3];
  std::printf("%d moves per view; medians of the first and the last %d moves, in ms\n", moves,
              window);
  for (int r = 0; r < runs; ++r) {
    for (int way = 0; way < 3; ++way) {
      auto loads = run_once(url, static_cast<Way>(way), moves);
      double a = median_ms(gaps(loads, 1, window + 1));
      double b = median_ms(gaps(loads, moves - window + 1, moves + 1));
      first[way].push_back(a);
      last[way].push_back(b);
      std::printf("run %d %-12s first %6.2f  last %6.2f\n", r + 1, kWayNames[way], a, b);
      std::fflush(stdout);
    }
  }
  for (int way = 0; way < 3; ++way) {
    std::printf("median %-12s first %6.2f  last %6.2f\n", kWayNames[way], median_ms(first[way]),
                median_ms(last[way]));
  }
  return 0;
}
