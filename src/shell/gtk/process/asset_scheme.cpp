/*
 * Registers a URI scheme on the session's web context and answers each request from the configured
 * asset lookup. on_request parses the request URI and asks get_asset for the path only when the
 * host is localhost. finish then builds the response: a status, a content type guessed from the
 * key's suffix and, when asset_policy gives one, a Content-Security-Policy header. Anything not
 * found, or not on localhost, gets an empty 404.
 */
#include "shell/gtk/process/asset_scheme.h"

#include <string>

#include "glib_owners/owners.h"

namespace vellumo::shell::gtk {
namespace {

// What the scheme serves, for as long as the web context lives.
struct AssetLookup {
  decltype(ShellConfig::get_asset) asset;
  decltype(ShellConfig::asset_policy) policy;
};

// The suffix match is case-sensitive, so "/index.HTML" falls through to application/octet-stream.
const char* content_type_for(std::string_view key) {
  auto ends_with = [&](std::string_view s) {
    return key.size() >= s.size() && key.substr(key.size() - s.size()) == s;
  };
  if (ends_with(".html") || ends_with(".htm"))
    return "text/html";
  if (ends_with(".css"))
    return "text/css";
  if (ends_with(".svg"))
    return "image/svg+xml";
  if (ends_with(".png"))
    return "image/png";
  return "application/octet-stream";
}

void finish(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
            const std::optional<std::string>& policy = std::nullopt) {
  // The stream keeps its own reference to the bytes, so the caller's g_autoptr may release them
  // once finish returns.
  auto stream = glib::GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body));
  auto response = glib::GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  if (policy) {
    // The response takes the headers over.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  }
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const AssetLookup& lookup = *static_cast<AssetLookup*>(data);
  // Only the host "localhost" serves the table; the path (without query) is the key.
  g_autoptr(GUri) uri =
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  const char* host = uri != nullptr ? g_uri_get_host(uri) : nullptr;
  std::string key = uri != nullptr ? g_uri_get_path(uri) : "";
  std::optional<std::vector<std::uint8_t>> asset;
  // A URI that fails to parse has no host, so it also ends in the 404 below, as does an unset
  // get_asset.
  if (host != nullptr && std::string_view(host) == "localhost" && lookup.asset)
    asset = lookup.asset(key);
  if (!asset) {
    g_autoptr(GBytes) empty = g_bytes_new(nullptr, 0);
    finish(request, 404, "text/plain", empty);
    return;
  }
  g_autoptr(GBytes) body = g_bytes_new(asset->data(), asset->size());
  finish(request, 200, content_type_for(key), body,
         lookup.policy ? lookup.policy(key) : std::nullopt);
}

}  // namespace

void register_asset_scheme(EngineSession* session, const ShellConfig& config) {
  // The web context lives until the process ends; so does the lookup.
  auto* lookup = new AssetLookup{config.get_asset, config.asset_policy};
  // The destroy callback frees the lookup if the context ever drops the scheme.
  webkit_web_context_register_uri_scheme(tk::web_context_of(session),
                                         std::string(kAssetScheme).c_str(), on_request, lookup,
                                         [](gpointer p) { delete static_cast<AssetLookup*>(p); });
}

}  // namespace vellumo::shell::gtk
