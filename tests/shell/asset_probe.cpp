// Loads SCHEME://localhost/KEY in a window of the GTK shell and writes what the web view received:
// OUT gets the main resource's bytes, OUT.meta its status, MIME type and response headers (one per
// line). Exit 0 when written, 2 on a load failure, 3 when nothing happened within 20 s.

#include "shell/gtk/support/toolkit.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "core/config/assets.h"
#include "shell/gtk/app_core.h"
#include "shell/gtk/gtk_platform.h"
#include "shell/gtk/window/window_record.h"

namespace {

using namespace vellumo;

// State shared between main's callbacks through a gpointer; it lives in main's frame for the whole
// run, and core stays null until setup runs.
struct Probe {
  std::string out;
  std::shared_ptr<shell::gtk::AppCore> core;
};

// Writes one "status", one "mime" line (empty when WebKit reports no MIME type) and one "header
// name: value" line per response header; a response without HTTP headers gets only the first two.
void write_meta(const Probe& p, WebKitWebResource* resource) {
  std::ofstream meta(p.out + ".meta");
  WebKitURIResponse* response = webkit_web_resource_get_response(resource);
  meta << "status " << webkit_uri_response_get_status_code(response) << "\n";
  const char* mime = webkit_uri_response_get_mime_type(response);
  meta << "mime " << (mime != nullptr ? mime : "") << "\n";
  if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response)) {
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&it, &name, &value)) {
      meta << "header " << name << ": " << value << "\n";
    }
  }
}

// Completion of the asynchronous main-resource read. A null buffer exits with 2; otherwise the
// bytes are written with their reported size, since they may hold NULs, then the metadata, then
// exit 0.
void on_data(GObject* source, GAsyncResult* result, gpointer data) {
  auto* p = static_cast<Probe*>(data);
  gsize size = 0;
  g_autoptr(GError) error = nullptr;
  g_autofree guchar* bytes =
      webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &size, &error);
  if (bytes == nullptr) {
    p->core->exit(2);
    return;
  }
  std::ofstream(p->out, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  write_meta(*p, WEBKIT_WEB_RESOURCE(source));
  p->core->exit(0);
}

}  // namespace

// Returns 64 on wrong usage, 1 when the app cannot be built or run, and otherwise the code passed
// to exit.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: asset_probe KEY OUT\n");
    return 64;
  }
  Probe probe{argv[2], nullptr};
  // KEY is appended as it stands, so it must start with a slash: "/error.html" yields the scheme
  // followed by "://localhost/error.html".
  std::string target = std::string(shell::kAssetScheme) + "://localhost" + argv[1];

  shell::ShellConfig config;
  config.identifier = "de.vellumo.Vellumo.assetprobe";
  config.product_name = "probe";
  config.get_asset = [](std::string_view key) { return config::get_asset(key); };
  // Each asset's policy header is built from that asset's hashes, so the meta file shows whether a
  // key gets one.
  config.asset_policy = [](std::string_view key) {
    return config::asset_csp_header(config::asset_csp_hashes(key));
  };

  shell::AppBuilder builder;
  builder.setup = [&](std::shared_ptr<shell::AppHandle> app) -> Result<void> {
    // find() and exit() below need the GTK core, not the generic handle.
    probe.core = std::dynamic_pointer_cast<shell::gtk::AppCore>(app);
    shell::WindowSpec spec;
    spec.label = "probe";
    spec.title = "probe";
    spec.url = target;
    // Runs at every load phase; only Finished starts the read, after the main resource has
    // arrived.
    spec.on_page_load = [&probe](const shell::PageLoadEvent& e) {
      if (e.phase != shell::PageLoadPhase::Finished)
        return;
      WebKitWebView* view = probe.core->find("probe")->view.get();
      webkit_web_resource_get_data(webkit_web_view_get_main_resource(view), nullptr, on_data,
                                   &probe);
    };
    auto built = app->build_window(std::move(spec));
    if (!built)
      return fail(built.error());
    // A one-shot fallback: if neither outcome of the read comes within 20 s, the run ends with 3.
    g_timeout_add_seconds(
        20,
        [](gpointer p) -> gboolean {
          static_cast<Probe*>(p)->core->exit(3);
          return G_SOURCE_REMOVE;
        },
        &probe);
    return Ok{};
  };
  auto platform = shell::gtk::make_gtk_platform();
  auto app = platform->build(std::move(builder), std::move(config));
  if (!app)
    return 1;
  Result<int> ran = (*app)->run([](shell::AppHandle&, const shell::RunEvent&) {});
  return ran ? *ran : 1;
}
