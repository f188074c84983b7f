#pragma once
// One request as the demo service received it. Plain value; any thread.

#include <map>
#include <string>

namespace vellumo::demo {

struct RecordedRequest {
  std::string method;
  std::string path;   // as sent, still percent-encoded
  std::string query;  // without the "?"; empty when there was none
  // Header names in lower case; repeated headers are joined with ", ".
  std::map<std::string, std::string> headers;
  // The body as received, except that the password of a sign-in form is replaced by "REDACTED":
  // the record is shown to tests and logs, and a password has no business there.
  std::string body;
};

}  // namespace vellumo::demo
