#pragma once
// The demo service: a small HTTP server on loopback that stands in for the real web service, for a
// newcomer's first run and as the fixture of the end-to-end tests. It serves the pages of pages.h,
// keeps sign-in sessions, and records every request it receives.
//
// Threads: the server runs on a thread of its own with its own GMainContext. Every public method
// may be called from any thread, concurrently; none of them waits for the server's loop except
// the destructor (which stops it) and wait_for_request (which waits for a request to arrive).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.h"
#include "recorded_request.h"

namespace vellumo::demo {

struct ServiceOptions {
  // A literal loopback address (127.0.0.0/8 or ::1); anything else is refused.
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0: any free port
  // One line per request on standard error ("GET /dashboard -> 200"); never a body.
  bool log_requests = false;
};

class DemoService {
 public:
  // Listens and starts serving before it returns. Fails on a non-loopback host or a port that
  // cannot be bound (for instance one in use).
  static vellumo::Result<std::unique_ptr<DemoService>> start(ServiceOptions options);
  ~DemoService();  // stops serving, drops requests in progress, joins the thread
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  std::uint16_t port() const;
  std::string origin() const;  // "http://127.0.0.1:PORT" (or "http://[::1]:PORT")

  // Everything received so far, in order of arrival. A request is recorded when its body has
  // arrived and before it is answered, so a held-back answer (/slow) is already in the record.
  std::vector<RecordedRequest> requests() const;

  // Waits until a request with this method and path has been recorded at an index of at least
  // `from_index` (so that a caller can ask for one newer than what it has already seen). Returns
  // at once when there is one already; false when the deadline passes first.
  bool wait_for_request(std::string_view method, std::string_view path,
                        std::chrono::milliseconds deadline, std::size_t from_index = 0) const;

  // From now on, every request for exactly `path` (any method, any query) answers `status` with a
  // small page, instead of its usual answer. Requests are still recorded. Each of the scripted
  // answers below replaces whatever was scripted for that path before.
  void set_status_override(std::string path, int status);
  // Scripted redirect: that path answers `status` (a 3xx) with a Location of `location`.
  void set_redirect_override(std::string path, int status, std::string location);
  // Scripted hold: that path gives its usual answer, but only `delay` after the request arrived;
  // the service keeps answering everything else meanwhile.
  void set_hold(std::string path, std::chrono::milliseconds delay);
  // Scripted page: that path answers 200 with `html` (for instance a page that reports its own
  // load event to /report, for timing a client from outside).
  void set_page_override(std::string path, std::string html);
  void clear_overrides();

  struct Impl;

 private:
  explicit DemoService(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vellumo::demo
