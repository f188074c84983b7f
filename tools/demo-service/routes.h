#pragma once
// What the demo service answers to a request: a pure decision over the request and the session
// table, free of any HTTP library, so that the server glue only has to copy a Reply onto the wire.
// Called on the service thread, which owns the session table.

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recorded_request.h"
#include "sessions.h"

namespace vellumo::demo {

struct Reply {
  int status = 200;
  std::string content_type;  // empty: no body at all
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // The whole answer is held back this long; the server keeps serving others meanwhile.
  std::chrono::milliseconds delay{0};
  // When set, the headers and body[0, early_bytes) go out at once and the rest only after
  // rest_delay, so that a client sees a response that has started but not finished.
  std::chrono::milliseconds rest_delay{0};
  std::size_t early_bytes = 0;
  // With rest_delay: instead of the rest, the connection is closed, as by a server that fails.
  bool drop_rest = false;
  // The body goes out this many times in a row (large files without a large buffer).
  std::size_t repeat = 1;
};

Reply answer(const RecordedRequest& request, SessionTable& sessions, std::string_view origin);

// The small page that /status/N and a scripted override answer with.
Reply status_reply(int status);

// The value of parameter `name` in an application/x-www-form-urlencoded text (a query or a form
// body), with "+" and percent escapes decoded; nothing when absent.
std::optional<std::string> form_value(std::string_view form, std::string_view name);

// The wait that /slow?ms=N asks for: N milliseconds, at most kSlowCap; kSlowDefault when the
// parameter is missing or not a plain decimal number.
std::chrono::milliseconds requested_delay(std::string_view query);

// `form` with the value of every "password" parameter replaced by "REDACTED".
std::string redact_password(std::string_view form);

}  // namespace vellumo::demo
