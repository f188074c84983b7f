/*
 * Runs a loopback HTTP server with libsoup on its own thread and its own GMainContext, and shares
 * state with the calling threads through one mutex. DemoService::start checks the host and starts
 * Impl::serve, which builds a Server, listens, hands the bound port back through a promise and
 * then runs the loop. Server::handle records each request in Shared, picking up any scripted
 * answer under the same lock, and then answers it. The answer goes out at once, after a paused
 * wait, or as an early part plus a timed rest, the waits being Pending entries driven by GLib
 * timers. The public setters write overrides under that lock, and wait_for_request waits on its
 * condition variable.
 */
#include "demo_service.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "glib_owners/owners.h"
#include "pages.h"
#include "routes.h"

namespace vellumo::demo {
namespace {

// A test's answer for one path: a status page of its own, or the usual page held back.
struct ScriptedAnswer {
  std::optional<int> status;  // absent: the path's usual answer
  std::string location;       // sent as Location when not empty
  // Zero means no hold; a positive value replaces the reply's delay in handle, so the answer goes
  // out that long after the request arrived.
  std::chrono::milliseconds hold{0};
  std::optional<std::string> page;  // an HTML page of the caller's, answered with status
};

// Starts from status_reply's page for the status, then adds Location and the caller's HTML if
// given; e.g. a redirect override of 302 to "/b" yields status_reply(302) plus "Location: /b".
Reply scripted_reply(int status, const ScriptedAnswer& a) {
  Reply reply = status_reply(status);
  if (!a.location.empty())
    reply.headers.emplace_back("Location", a.location);
  if (a.page) {
    reply.content_type = "text/html; charset=utf-8";
    reply.body = *a.page;
  }
  return reply;
}

// What the service thread and the callers of the public methods share, under one lock.
struct Shared {
  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  std::vector<RecordedRequest> requests;
  std::map<std::string, ScriptedAnswer, std::less<>> overrides;

  // The lookup and the append share one lock, so an override set before a request is recorded
  // always applies to it; the answer is copied out so the service thread never reads the map
  // unlocked.
  std::optional<ScriptedAnswer> record(RecordedRequest request) {
    std::optional<ScriptedAnswer> override;
    {
      std::lock_guard lock(mutex);
      if (auto it = overrides.find(request.path); it != overrides.end()) {
        override = it->second;
      }
      requests.push_back(std::move(request));
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once and see
    // the new entry.
    arrived.notify_all();
    return override;
  }
};

// Each byte goes through unsigned char, since std::tolower on a negative char value is undefined.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string origin_of(GInetAddress* address, std::uint16_t port) {
  glib::CharPtr text(g_inet_address_to_string(address));
  const bool v6 = g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV6;
  // Appended in place rather than through `"[" + std::string(...)`: g++ 12 at -O3 reports
  // a false -Wrestrict inside the inlined insert of operator+(const char*, std::string&&).
  std::string origin = "http://";
  if (v6) {
    origin += '[';
  }
  origin += text.get();
  if (v6) {
    origin += ']';
  }
  origin += ':';
  origin += std::to_string(port);
  return origin;
}

// Callback for soup_message_headers_foreach: names are lowercased, and repeated headers are
// joined, so "Accept: a" and "accept: b" end up as accept = "a, b".
void collect_header(const char* name, const char* value, gpointer data) {
  auto& headers = *static_cast<std::map<std::string, std::string>*>(data);
  auto [it, inserted] = headers.try_emplace(lower(name), value);
  if (!inserted) {
    it->second += ", ";
    it->second += value;
  }
}

// Status and extra headers only, no body; shared by put_reply and start_stream.
void put_headers(SoupServerMessage* msg, const Reply& reply) {
  soup_server_message_set_status(msg, reply.status, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  for (const auto& [name, value] : reply.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
}

void put_reply(SoupServerMessage* msg, const Reply& reply) {
  put_headers(msg, reply);
  // A repeated body is sent as `repeat` chunks of the same block with an exact length: a 1 MiB
  // block repeated 3 times announces Content-Length 3145728.
  if (!reply.content_type.empty() && reply.repeat > 1) {
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_set_content_type(headers, reply.content_type.c_str(), nullptr);
    soup_message_headers_set_content_length(headers, reply.body.size() * reply.repeat);
    soup_server_message_set_status(msg, reply.status, nullptr);
    // One copy of the block, referenced by every chunk.
    glib::BytesPtr block(g_bytes_new(reply.body.data(), reply.body.size()));
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    for (std::size_t i = 0; i < reply.repeat; ++i)
      soup_message_body_append_bytes(body, block.get());
    // Marks the end of the body so the message can finish after the last chunk.
    soup_message_body_complete(body);
    return;
  }
  // With no content type no body is set and only status and headers go out.
  if (!reply.content_type.empty()) {
    soup_server_message_set_response(msg, reply.content_type.c_str(), SOUP_MEMORY_COPY,
                                     reply.body.data(), reply.body.size());
  }
}

// The service itself. Created, used and destroyed on the service thread only; libsoup objects
// are bound to the thread-default context that was current when they were made.
class Server {
 public:
  // The handler is registered for every path with `this` as its data, so the Server must stay
  // where it is, hence no copies.
  Server(Shared& shared, bool log) : shared_(shared), log_(log) {
    server_ = glib::GObjectPtr<SoupServer>::adopt(
        soup_server_new("server-header", "vellumo-demo-service", nullptr));
    soup_server_add_handler(server_.get(), nullptr, &Server::on_request, this, nullptr);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  ~Server() {
    // Held-back answers are dropped first, so that no timer fires into a server that is going.
    pending_.clear();
    soup_server_remove_handler(server_.get(), "/");
    // Closes the listening sockets and the open connections.
    soup_server_disconnect(server_.get());
  }

  // Port 0 lets the system choose; the real port is read back from the first listener's socket. On
  // success it also sets origin_, which answer() receives.
  Result<std::uint16_t> listen(GInetAddress* address, std::uint16_t port) {
    auto where = glib::GObjectPtr<GSocketAddress>::adopt(g_inet_socket_address_new(address, port));
    GError* raw = nullptr;
    if (!soup_server_listen(server_.get(), where.get(), static_cast<SoupServerListenOptions>(0),
                            &raw)) {
      glib::ErrorPtr error(raw);
      return fail("cannot listen on port " + std::to_string(port) + ": " + error->message);
    }
    // The list is owned by the caller but its sockets are not, so only the list is freed.
    GSList* listeners = soup_server_get_listeners(server_.get());
    std::uint16_t bound = 0;
    if (listeners != nullptr) {
      GError* addr_error = nullptr;
      auto local = glib::GObjectPtr<GSocketAddress>::adopt(
          g_socket_get_local_address(G_SOCKET(listeners->data), &addr_error));
      glib::ErrorPtr owned_error(addr_error);
      if (local) {
        bound = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local.get()));
      }
    }
    g_slist_free(listeners);
    if (bound == 0) {
      return fail("cannot tell which port the service listens on");
    }
    origin_ = origin_of(address, bound);
    return bound;
  }

 private:
  // An answer that waits for a timer: either the whole reply (the message is paused) or the rest
  // of a streamed body.
  struct Pending {
    // Back pointer for the static callbacks, which receive only the Pending.
    Server* server = nullptr;
    // Key in pending_; the callbacks find their entry by it rather than by pointer.
    std::uint64_t id = 0;
    // A reference held so the message stays alive while it waits.
    glib::GObjectPtr<SoupServerMessage> message;
    Reply reply;
    bool streaming = false;
    // Destroying the Pending detaches the timer and disconnects both signals, so no callback can
    // reach a Pending that is gone.
    glib::Source timer;
    glib::SignalConnection finished;
    glib::SignalConnection disconnected;
  };

  static void on_request(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*,
                         gpointer self) {
    static_cast<Server*>(self)->handle(msg);
  }

  // Builds the record from method, path, query, headers (lowercased) and the flattened body, then
  // answers from the untouched request.
  void handle(SoupServerMessage* msg) {
    RecordedRequest request;
    request.method = soup_server_message_get_method(msg);
    GUri* uri = soup_server_message_get_uri(msg);
    request.path = g_uri_get_path(uri);
    if (const char* query = g_uri_get_query(uri)) {
      request.query = query;
    }
    soup_message_headers_foreach(soup_server_message_get_request_headers(msg), collect_header,
                                 &request.headers);
    glib::BytesPtr body(soup_message_body_flatten(soup_server_message_get_request_body(msg)));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(body.get(), &size));
    // An empty body may come back as a null pointer, hence the empty-string fallback.
    request.body.assign(data != nullptr ? data : "", size);

    // Only the recorded copy of a login POST loses its password; the request itself keeps it, so
    // the answer to the sign-in is computed from the real body.
    RecordedRequest recorded = request;
    if (request.path == paths::kLogin && request.method == "POST") {
      recorded.body = redact_password(request.body);
    }
    std::optional<ScriptedAnswer> override = shared_.record(std::move(recorded));
    // An override with a status replaces the answer entirely; a hold-only override keeps the usual
    // answer from answer() and only changes its delay below.
    Reply reply = override && override->status ? scripted_reply(*override->status, *override)
                                               : answer(request, sessions_, origin_);
    if (override && override->hold.count() > 0)
      reply.delay = override->hold;
    if (log_) {
      std::fprintf(stderr, "%s %s -> %d\n", request.method.c_str(), request.path.c_str(),
                   reply.status);
    }

    // A whole-reply delay takes precedence over a streamed one; a reply with neither is written at
    // once.
    if (reply.delay.count() > 0) {
      std::chrono::milliseconds wait = reply.delay;
      // Paused before the handler returns, so nothing is sent until release unpauses it.
      soup_server_message_pause(msg);
      hold(msg, std::move(reply), false, wait);
    } else if (reply.rest_delay.count() > 0) {
      std::chrono::milliseconds wait = reply.rest_delay;
      // Called before the reply is moved into hold, which needs it intact for the rest of the
      // body.
      start_stream(msg, reply);
      hold(msg, std::move(reply), true, wait);
    } else {
      put_reply(msg, reply);
    }
  }

  void start_stream(SoupServerMessage* msg, const Reply& reply) {
    put_headers(msg, reply);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    // A body that will break off announces its full length, so that a client can tell it is
    // short; a chunked one would just look complete when the connection closes.
    if (reply.drop_rest)
      soup_message_headers_set_content_length(headers, reply.body.size());
    else
      soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_set_content_type(headers, reply.content_type.c_str(), nullptr);
    // Clamped to the body: with early_bytes 100 and a 40-byte body all 40 go out now and the rest
    // is empty.
    std::size_t early = std::min(reply.early_bytes, reply.body.size());
    soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_COPY,
                             reply.body.data(), early);
  }

  // The Pending is owned by pending_; the raw pointer given to the timer and signals stays valid
  // exactly as long as its map entry.
  void hold(SoupServerMessage* msg, Reply reply, bool streaming, std::chrono::milliseconds wait) {
    auto pending = std::make_unique<Pending>();
    Pending* p = pending.get();
    p->server = this;
    p->id = next_id_++;
    p->message = glib::GObjectPtr<SoupServerMessage>::ref(msg);
    p->reply = std::move(reply);
    p->streaming = streaming;
    // A client that goes away early ends the wait: nothing is left to answer.
    p->finished = glib::SignalConnection(msg, "finished", G_CALLBACK(&Server::on_gone), p);
    p->disconnected = glib::SignalConnection(msg, "disconnected", G_CALLBACK(&Server::on_gone), p);
    // Milliseconds; attached to the thread-default context, which serve has set to the service's
    // own.
    p->timer = glib::Source::adopt(g_timeout_source_new(static_cast<guint>(wait.count())));
    g_source_set_callback(p->timer.get(), &Server::on_timer, p, nullptr);
    g_source_attach(p->timer.get(), g_main_context_get_thread_default());
    pending_.emplace(p->id, std::move(pending));
  }

  // Erasing destroys the Pending, which also removes its timer; for an id already released this is
  // a no-op.
  static void on_gone(SoupServerMessage*, gpointer data) {
    auto* p = static_cast<Pending*>(data);
    p->server->pending_.erase(p->id);
  }

  static gboolean on_timer(gpointer data) {
    auto* p = static_cast<Pending*>(data);
    p->server->release(p->id);
    // The Pending is already gone after release, so the source must not run again.
    return G_SOURCE_REMOVE;
  }

  void release(std::uint64_t id) {
    // Taken out of the map before anything else, so an on_gone fired while the message is closed
    // or unpaused finds no entry to erase; the Pending itself dies at return.
    auto node = pending_.extract(id);
    if (node.empty()) {
      return;
    }
    Pending& p = *node.mapped();
    SoupServerMessage* msg = p.message.get();
    // The stolen connection is closed with bytes still owed against the announced Content-Length.
    if (p.streaming && p.reply.drop_rest) {
      // The client has the first part; now the server goes away mid-body.
      auto stream = glib::GObjectPtr<GIOStream>::adopt(soup_server_message_steal_connection(msg));
      if (stream)
        g_io_stream_close(stream.get(), nullptr, nullptr);
      return;
    }
    if (p.streaming) {
      SoupMessageBody* body = soup_server_message_get_response_body(msg);
      std::size_t early = std::min(p.reply.early_bytes, p.reply.body.size());
      // Sends everything after the early part, using the same clamp as start_stream.
      soup_message_body_append(body, SOUP_MEMORY_COPY, p.reply.body.data() + early,
                               p.reply.body.size() - early);
      soup_message_body_complete(body);
    } else {
      put_reply(msg, p.reply);
    }
    soup_server_message_unpause(msg);
  }

  Shared& shared_;
  bool log_;
  glib::GObjectPtr<SoupServer> server_;
  std::string origin_;
  SessionTable sessions_;
  // Ids start at 1 and only grow, so a released entry's id is never reused.
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::unique_ptr<Pending>> pending_;
};

gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

struct DemoService::Impl {
  Shared shared;
  // The loop belongs to this private context, not to the default one of the process.
  glib::MainContextPtr context{g_main_context_new()};
  glib::MainLoopPtr loop{g_main_loop_new(context.get(), FALSE)};
  std::thread thread;
  std::uint16_t port = 0;
  std::string origin;
  glib::Source quit;

  // Runs on the owner's thread; if start failed the thread was already joined and nothing happens
  // here.
  ~Impl() {
    if (thread.joinable()) {
      // Quit from inside the loop: a quit posted before the loop has started running would be
      // forgotten by g_main_loop_run.
      quit = glib::Source::adopt(g_idle_source_new());
      g_source_set_callback(quit.get(), quit_loop, loop.get(), nullptr);
      g_source_attach(quit.get(), context.get());
      thread.join();
    }
  }

  void serve(glib::GObjectPtr<GInetAddress> address, std::uint16_t wanted, bool log,
             std::promise<Result<std::uint16_t>> ready) {
    // Pushed before the Server is built, because libsoup binds its objects to the thread-default
    // context current at creation.
    g_main_context_push_thread_default(context.get());
    {
      Server server(shared, log);
      Result<std::uint16_t> bound = server.listen(address.get(), wanted);
      bool ok = bound.ok();
      // Set exactly once, with the port or the error; on an error the loop never runs and the
      // thread ends, which start then joins.
      ready.set_value(std::move(bound));
      if (ok) {
        g_main_loop_run(loop.get());
      }
    }
    // Let the sources that closing the connections left behind run out, so that what they hold
    // is released on this thread. Bounded: a source that keeps itself ready must not hang us.
    for (int i = 0; i < 100 && g_main_context_iteration(context.get(), FALSE); ++i) {
    }
    g_main_context_pop_thread_default(context.get());
  }
};

DemoService::DemoService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DemoService::~DemoService() = default;

Result<std::unique_ptr<DemoService>> DemoService::start(ServiceOptions options) {
  auto address =
      glib::GObjectPtr<GInetAddress>::adopt(g_inet_address_new_from_string(options.host.c_str()));
  if (!address) {
    return fail("the demo service listens only on a literal loopback address, not \"" +
                options.host + "\"");
  }
  if (!g_inet_address_get_is_loopback(address.get())) {
    return fail("the demo service refuses to listen on " + options.host +
                ", which is not a loopback address");
  }
  auto impl = std::make_unique<Impl>();
  std::promise<Result<std::uint16_t>> ready;
  std::future<Result<std::uint16_t>> bound = ready.get_future();
  impl->thread = std::thread(&Impl::serve, impl.get(), std::move(address), options.port,
                             options.log_requests, std::move(ready));
  // Blocks until serve has either listened or failed.
  Result<std::uint16_t> port = bound.get();
  if (!port) {
    impl->thread.join();
    return fail(port.error().message);
  }
  // Both are fixed from here on, so the getters read them without a lock.
  impl->port = *port;
  auto host =
      glib::GObjectPtr<GInetAddress>::adopt(g_inet_address_new_from_string(options.host.c_str()));
  // The origin is computed here, on the caller's thread, from a fresh parse of the same host and
  // the bound port.
  impl->origin = origin_of(host.get(), impl->port);
  return std::unique_ptr<DemoService>(new DemoService(std::move(impl)));
}

std::uint16_t DemoService::port() const {
  return impl_->port;
}
std::string DemoService::origin() const {
  return impl_->origin;
}

std::vector<RecordedRequest> DemoService::requests() const {
  std::lock_guard lock(impl_->shared.mutex);
  // A copy taken under the lock, so the caller can read it while the service keeps recording.
  return impl_->shared.requests;
}

bool DemoService::wait_for_request(std::string_view method, std::string_view path,
                                   std::chrono::milliseconds deadline,
                                   std::size_t from_index) const {
  const Shared& s = impl_->shared;
  std::unique_lock lock(s.mutex);
  // The predicate rescans from from_index on each wake, so spurious wakeups are harmless and the
  // result is its value when the deadline passes.
  return s.arrived.wait_for(lock, deadline, [&] {
    for (std::size_t i = from_index; i < s.requests.size(); ++i) {
      if (s.requests[i].method == method && s.requests[i].path == path) {
        return true;
      }
    }
    return false;
  });
}

void DemoService::set_status_override(std::string path, int status) {
  std::lock_guard lock(impl_->shared.mutex);
  // No location, hold or page: the status alone, answered with status_reply's page.
  impl_->shared.overrides.insert_or_assign(std::move(path), ScriptedAnswer{status, {}, {}, {}});
}

void DemoService::set_redirect_override(std::string path, int status, std::string location) {
  std::lock_guard lock(impl_->shared.mutex);
  impl_->shared.overrides.insert_or_assign(std::move(path),
                                           ScriptedAnswer{status, std::move(location), {}, {}});
}

void DemoService::set_hold(std::string path, std::chrono::milliseconds delay) {
  std::lock_guard lock(impl_->shared.mutex);
  // No status, so the path keeps its usual answer, only delayed.
  impl_->shared.overrides.insert_or_assign(std::move(path),
                                           ScriptedAnswer{std::nullopt, {}, delay, {}});
}

void DemoService::set_page_override(std::string path, std::string html) {
  std::lock_guard lock(impl_->shared.mutex);
  // Always status 200 with the caller's HTML.
  impl_->shared.overrides.insert_or_assign(std::move(path),
                                           ScriptedAnswer{200, {}, {}, std::move(html)});
}

void DemoService::clear_overrides() {
  std::lock_guard lock(impl_->shared.mutex);
  impl_->shared.overrides.clear();
}

}  // namespace vellumo::demo
