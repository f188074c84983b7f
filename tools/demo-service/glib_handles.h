#pragma once
// Owners for the GLib references and signal connections of the demo service. Each handle releases
// what it holds exactly once; none of them is shared between threads, so every handle must be
// released on the thread that uses the object (the service thread for everything of libsoup).

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <utility>

namespace vellumo::demo {

struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GMainContextUnref {
  void operator()(GMainContext* p) const { g_main_context_unref(p); }
};
using MainContextPtr = std::unique_ptr<GMainContext, GMainContextUnref>;

struct GMainLoopUnref {
  void operator()(GMainLoop* p) const { g_main_loop_unref(p); }
};
using MainLoopPtr = std::unique_ptr<GMainLoop, GMainLoopUnref>;

struct GBytesUnref {
  void operator()(GBytes* p) const { g_bytes_unref(p); }
};
using BytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GHashTableUnref {
  void operator()(GHashTable* p) const { g_hash_table_unref(p); }
};
using HashTablePtr = std::unique_ptr<GHashTable, GHashTableUnref>;

struct GErrorFree {
  void operator()(GError* p) const { g_error_free(p); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using CharPtr = std::unique_ptr<char, GFree>;

// A source attached to a context: destroying the handle detaches it, so its callback can no longer
// run and its callback data is released by the source's own destroy notify.
struct GSourceDestroy {
  void operator()(GSource* s) const {
    g_source_destroy(s);
    g_source_unref(s);
  }
};
using SourcePtr = std::unique_ptr<GSource, GSourceDestroy>;

// A signal connection that ends when the handle does. The instance must outlive the handle; the
// handle keeps a reference to it to make sure of that.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong id)
      : instance_(static_cast<GObject*>(g_object_ref(instance))), id_(id) {}
  SignalConnection(SignalConnection&& o) noexcept
      : instance_(std::exchange(o.instance_, nullptr)), id_(std::exchange(o.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& o) noexcept {
    if (this != &o) {
      reset();
      instance_ = std::exchange(o.instance_, nullptr);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { reset(); }

  void reset() {
    if (instance_ != nullptr) {
      if (id_ != 0) {
        g_signal_handler_disconnect(instance_, id_);
      }
      g_object_unref(instance_);
    }
    instance_ = nullptr;
    id_ = 0;
  }

 private:
  GObject* instance_ = nullptr;
  gulong id_ = 0;
};

}  // namespace vellumo::demo
