/*
 * Wraps a libsoup session in a blocking request call. send builds a SoupMessage from an
 * HttpRequest and runs it to completion with soup_session_send_and_read. It then copies the
 * status, headers, body and elapsed time into an HttpResponse. get is shorthand for a GET with an
 * optional Cookie header. Response headers pass through collect, which lower-cases names, joins
 * repeats and also keeps each Set-Cookie value separately. disposition_filename reuses libsoup's
 * Content-Disposition parser by placing the header on a message that is never sent.
 */
#include "http_client.h"

#include <algorithm>
#include <cctype>

namespace vellumo::demo::testing {
namespace {

// Takes the string by value and lowers it in place; the unsigned char parameter keeps std::tolower
// defined for bytes above 127.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Bundles both output targets so the single gpointer passed to the foreach callback can reach
// them.
struct Collected {
  std::map<std::string, std::string>* headers;
  std::vector<std::string>* set_cookies;
};

void collect(const char* name, const char* value, gpointer data) {
  auto* c = static_cast<Collected*>(data);
  std::string key = lower(name);
  // Set-Cookie values are listed one by one as well, because joining them with ", " in the map
  // would blur cookies whose Expires attribute itself holds a comma.
  if (key == "set-cookie") {
    c->set_cookies->push_back(value);
  }
  // The first occurrence of a name inserts it; a repeat appends, so values "a" then "b" end up as
  // "a, b".
  auto [it, inserted] = c->headers->try_emplace(key, value);
  if (!inserted) {
    it->second += ", ";
    it->second += value;
  }
}

}  // namespace

HttpClient::HttpClient(std::chrono::seconds timeout)
    : session_(glib::GObjectPtr<SoupSession>::adopt(soup_session_new_with_options(
          "timeout", static_cast<guint>(timeout.count()), nullptr))) {}

HttpResponse HttpClient::send(const HttpRequest& request) {
  HttpResponse out;
  auto msg = glib::GObjectPtr<SoupMessage>::adopt(
      soup_message_new(request.method.c_str(), request.url.c_str()));
  // soup_message_new yields null for a URL it cannot parse, so nothing is sent and ok stays false.
  if (!msg) {
    out.error = "unparseable URL " + request.url;
    return out;
  }
  // Without this flag libsoup would follow 3xx answers, and callers could not see the status or
  // the location header.
  soup_message_add_flags(msg.get(), SOUP_MESSAGE_NO_REDIRECT);
  SoupMessageHeaders* headers = soup_message_get_request_headers(msg.get());
  for (const auto& [name, value] : request.headers) {
    // replace rather than append, so each name in the request map is sent with exactly one value.
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  // A body is attached only when a content type is set; a body without a content type is not sent.
  if (!request.content_type.empty()) {
    glib::BytesPtr body(g_bytes_new(request.body.data(), request.body.size()));
    soup_message_set_request_body_from_bytes(msg.get(), request.content_type.c_str(), body.get());
  }
  // elapsed spans the whole exchange, including waiting for the body, and is set on transport
  // failure too.
  auto started = std::chrono::steady_clock::now();
  GError* raw = nullptr;
  glib::BytesPtr body(soup_session_send_and_read(session_.get(), msg.get(), nullptr, &raw));
  glib::ErrorPtr error(raw);
  out.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  // Only transport failures leave ok false and status 0; an HTTP error status such as 503 still
  // counts as ok.
  if (error) {
    out.error = error->message;
    return out;
  }
  out.ok = true;
  out.status = static_cast<int>(soup_message_get_status(msg.get()));
  Collected c{&out.headers, &out.set_cookies};
  soup_message_headers_foreach(soup_message_get_response_headers(msg.get()), collect, &c);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(body.get(), &size));
  // g_bytes_get_data may return null for an empty body, and "" keeps assign from reading a null
  // pointer.
  out.body.assign(data != nullptr ? data : "", size);
  return out;
}

HttpResponse HttpClient::get(const std::string& url, const std::string& cookie) {
  HttpRequest request;
  request.url = url;
  if (!cookie.empty()) {
    request.headers["Cookie"] = cookie;
  }
  return send(request);
}

std::string disposition_filename(const std::string& header) {
  // The probe message only carries headers for the parser; its URL is never contacted.
  auto probe = glib::GObjectPtr<SoupMessage>::adopt(soup_message_new("GET", "http://127.0.0.1/"));
  SoupMessageHeaders* headers = soup_message_get_response_headers(probe.get());
  soup_message_headers_replace(headers, "Content-Disposition", header.c_str());
  char* disposition = nullptr;
  GHashTable* params = nullptr;
  // A header libsoup cannot parse returns false here, and the caller gets an empty name.
  if (!soup_message_headers_get_content_disposition(headers, &disposition, &params)) {
    return {};
  }
  glib::CharPtr owned_disposition(disposition);
  glib::HashTablePtr owned_params(params);
  const auto* name = static_cast<const char*>(g_hash_table_lookup(params, "filename"));
  return name != nullptr ? name : "";
}

}  // namespace vellumo::demo::testing
