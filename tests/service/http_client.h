#pragma once
// A blocking HTTP client for the demo service's tests, on libsoup's SoupSession. One client per
// thread: a session is used only on the thread that made it. Every request has a deadline (the
// session's I/O timeout), so no test can hang on a silent server.

#include <libsoup/soup.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "glib_owners/owners.h"

namespace vellumo::demo::testing {

struct HttpResponse {
  bool ok = false;  // false: no response at all; `error` says why
  std::string error;
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names; repeats joined with ", "
  std::vector<std::string> set_cookies;
  std::string body;
  std::chrono::milliseconds elapsed{0};
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::string body;
  std::string content_type;
  std::map<std::string, std::string> headers;
};

class HttpClient {
 public:
  explicit HttpClient(std::chrono::seconds timeout = std::chrono::seconds(10));
  // Redirects are not followed: the tests look at them.
  HttpResponse send(const HttpRequest& request);
  HttpResponse get(const std::string& url, const std::string& cookie = {});

 private:
  glib::GObjectPtr<SoupSession> session_;
};

// The filename parameter of a Content-Disposition header as libsoup parses it (an RFC 5987
// "filename*" wins over "filename"); empty when the header does not parse.
std::string disposition_filename(const std::string& header);

}  // namespace vellumo::demo::testing
