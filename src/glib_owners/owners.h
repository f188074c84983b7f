#pragma once
// The owners of GLib references, one shape each, for the client's GTK backend, the demo service
// and their tests and benchmarks: a sole owner for what one call releases, a counted owner of
// GObjects, a signal connection and a source of a main context.
//
// Threads: a handle belongs to the thread that uses what it holds and is released there; no handle
// is shared between threads. In the client that is the main thread; in the demo service it is the
// service thread, since libsoup binds its objects to the context they were made in. A handle may
// be moved to another thread before that thread starts using it (the service's listen address
// goes to the service thread that way), which hands it over whole.

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <utility>

namespace vellumo::glib {

// A deleter that is a type, not a function pointer: the owner stays one pointer wide and the
// release call is fixed where the alias is declared, not chosen again at each call site.
template <auto release>
struct Releaser {
  template <class T>
  void operator()(T* p) const {
    release(p);
  }
};

// The sole owner of a reference that one call gives back. For what GLib does not count (a string,
// an error) or what is never shared here; a type of another library that follows the same rule
// gets its alias beside that library's include (the engine's feature list, in toolkit.h).
template <class T, auto release>
using Unique = std::unique_ptr<T, Releaser<release>>;

using CharPtr = Unique<char, g_free>;
using ErrorPtr = Unique<GError, g_error_free>;
using BytesPtr = Unique<GBytes, g_bytes_unref>;
using HashTablePtr = Unique<GHashTable, g_hash_table_unref>;
using MainContextPtr = Unique<GMainContext, g_main_context_unref>;
using MainLoopPtr = Unique<GMainLoop, g_main_loop_unref>;

// One strong reference to a GObject. Counted rather than sole: a GObject is shared by design (a
// signal connection, a window record and a pending callback may each hold the same view), and a
// copy is what g_object_ref is for. There is no constructor from a raw pointer: each call site
// says whether it takes a reference it was given (adopt) or adds one of its own (ref), so that a
// "transfer none" value can never be released as if it had been handed over.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller already owns: a "transfer full" return.
  static GObjectPtr adopt(T* p) {
    GObjectPtr r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own: "transfer none" returns, signal arguments.
  static GObjectPtr ref(T* p) {
    if (p != nullptr)
      g_object_ref(p);
    return adopt(p);
  }
  GObjectPtr(const GObjectPtr& o) : p_(o.p_) {
    if (p_ != nullptr)
      g_object_ref(p_);
  }
  GObjectPtr(GObjectPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~GObjectPtr() {
    if (p_ != nullptr)
      g_object_unref(p_);
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { GObjectPtr().swap(*this); }
  void swap(GObjectPtr& o) noexcept { std::swap(p_, o.p_); }

 private:
  T* p_ = nullptr;
};

// A signal handler, connected when made and disconnected when destroyed. It keeps the instance
// alive meanwhile, so that the disconnect never reaches a finalized object; a handler that is gone
// already (disconnected elsewhere, or dropped by the instance's dispose) is left alone.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, const char* signal, GCallback cb, gpointer data)
      : instance_(GObjectPtr<GObject>::ref(G_OBJECT(instance))),
        id_(g_signal_connect(instance, signal, cb, data)) {}
  SignalConnection(SignalConnection&& o) noexcept
      : instance_(std::move(o.instance_)), id_(std::exchange(o.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& o) noexcept {
    if (this != &o) {
      disconnect();
      instance_ = std::move(o.instance_);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }

  void disconnect() {
    if (id_ != 0 && instance_ && g_signal_handler_is_connected(instance_.get(), id_))
      g_signal_handler_disconnect(instance_.get(), id_);
    id_ = 0;
    instance_.reset();
  }

 private:
  GObjectPtr<GObject> instance_;
  gulong id_ = 0;
};

// A source attached to a main context, destroyed when its owner goes: its callback cannot run
// again, and the source's destroy notify releases the callback's data. It holds a reference to the
// source, not its id, so a source that ended on its own (its callback returned G_SOURCE_REMOVE) is
// merely destroyed a second time, which GLib ignores; an id could by then name another source, or
// none, and removing it would end the wrong one or complain.
class Source {
 public:
  Source() = default;
  // A source of the default main context, by the id that g_timeout_add, g_idle_add and their kin
  // return. Taken at once, before the context can run it.
  explicit Source(guint id) {
    if (GSource* s = id != 0 ? g_main_context_find_source_by_id(nullptr, id) : nullptr)
      s_ = g_source_ref(s);
  }
  // Takes the creation reference of a source made by one of the g_*_source_new calls, for any
  // context; the caller sets its callback and attaches it.
  static Source adopt(GSource* s) {
    Source r;
    r.s_ = s;
    return r;
  }
  Source(Source&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
  Source& operator=(Source&& o) noexcept {
    if (this != &o) {
      reset();
      s_ = std::exchange(o.s_, nullptr);
    }
    return *this;
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source() { reset(); }

  GSource* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }
  void reset() {
    if (GSource* s = std::exchange(s_, nullptr)) {
      g_source_destroy(s);
      g_source_unref(s);
    }
  }

 private:
  GSource* s_ = nullptr;
};

}  // namespace vellumo::glib
