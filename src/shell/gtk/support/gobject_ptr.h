#pragma once
// Owners for GLib references and signal connections. Main thread only, like the objects they own.

#include <glib-object.h>

#include <utility>

namespace vellumo::shell::gtk {

// One strong reference to a GObject.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller already owns (a "transfer full" return).
  static GObjectPtr adopt(T* p) {
    GObjectPtr r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own ("transfer none" values, signal arguments).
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

// A signal handler connected to an instance it keeps alive; disconnected when destroyed.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, const char* signal, GCallback cb, gpointer data)
      : instance_(GObjectPtr<GObject>::ref(G_OBJECT(instance))),
        id_(g_signal_connect(instance, signal, cb, data)) {}
  SignalConnection(SignalConnection&& o) noexcept
      : instance_(std::move(o.instance_)), id_(std::exchange(o.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& o) noexcept {
    disconnect();
    instance_ = std::move(o.instance_);
    id_ = std::exchange(o.id_, 0);
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }

  void disconnect() {
    if (id_ != 0 && instance_ && g_signal_handler_is_connected(instance_.get(), id_)) {
      g_signal_handler_disconnect(instance_.get(), id_);
    }
    id_ = 0;
    instance_.reset();
  }

 private:
  GObjectPtr<GObject> instance_;
  gulong id_ = 0;
};

// A GLib source of the default main context, removed when destroyed unless it has already ended.
class SourceId {
 public:
  SourceId() = default;
  explicit SourceId(guint id) : id_(id) {}
  SourceId(SourceId&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  SourceId& operator=(SourceId&& o) noexcept {
    std::swap(id_, o.id_);
    return *this;
  }
  SourceId(const SourceId&) = delete;
  SourceId& operator=(const SourceId&) = delete;
  ~SourceId() {
    if (id_ != 0)
      g_source_remove(id_);
  }
  explicit operator bool() const { return id_ != 0; }
  // The source is ending on its own (its callback returns G_SOURCE_REMOVE): nothing to remove.
  void release() { id_ = 0; }

 private:
  guint id_ = 0;
};

}  // namespace vellumo::shell::gtk
