/*
 * Handles through which code on any thread reaches one window and its web view by id. Each keeps
 * only a weak pointer to the app core, the window's label and its id. Every call goes to the main
 * thread and looks the window record up anew there. A call fails with "application has ended" once
 * the core is gone, and with "window 'LABEL' not found" once the window is. Most calls wait for
 * the main thread through with_record; with_native from another thread only posts its task.
 */
#include "shell/gtk/window/handles.h"

#include <optional>

#include "shell/gtk/app_core.h"
#include "shell/gtk/support/text.h"
#include "shell/gtk/window/window_record.h"
#include "shell/gtk/window/x11_window.h"

namespace vellumo::shell::gtk {
namespace {

Error gone(const std::string& label) {
  return Error{"window '" + label + "' not found"};
}

// Runs `f` with the record on the main thread; fails when the record is gone.
template <class T, class F>
Result<T> with_record(const std::weak_ptr<AppCore>& weak, const std::string& label,
                      std::uint64_t id, F f) {
  std::shared_ptr<AppCore> core = weak.lock();
  if (!core)
    return fail(Error{"application has ended"});
  // The lambda fills `out` on both of its paths. When running on the main thread fails, that error
  // is returned instead and `out` is not read.
  std::optional<Result<T>> out;
  Result<void> ran = core->run_on_main_and_wait([&] {
    // The lookup happens inside the main-thread task, since the window may have closed between the
    // caller's request and the task's turn.
    WindowRecord* r = core->find(id);
    if (r == nullptr) {
      out.emplace(fail(gone(label)));
      return;
    }
    out.emplace(f(*r));
  });
  if (!ran)
    return fail(ran.error());
  return std::move(*out);
}

class GtkWebViewHandle final : public WebView {
 public:
  GtkWebViewHandle(std::weak_ptr<AppCore> core, std::string label, std::uint64_t id)
      : core_(std::move(core)), label_(std::move(label)), id_(id) {}

  std::string label() const override { return label_; }
  std::shared_ptr<AppHandle> app() const override { return core_.lock(); }
  Result<std::string> current_url() const override {
    return with_record<std::string>(core_, label_, id_, [](WindowRecord& r) -> Result<std::string> {
      // An empty URI falls back to the last committed URL. When that is empty too, the result is
      // kEmptyPage.
      std::string uri = text_or_empty(webkit_web_view_get_uri(r.view.get()));
      if (uri.empty())
        uri = r.committed_url;
      // Nothing loaded or committed yet: the view still shows the empty page it was built on.
      if (uri.empty())
        uri = kEmptyPage;
      return uri;
    });
  }
  Result<void> navigate(const std::string& url) override {
    // with_record needs a result with a value, so Ok is carried through and turned back into
    // Result<void> below.
    auto r = with_record<Ok>(core_, label_, id_, [&](WindowRecord& w) -> Result<Ok> {
      load_for_program(w, url);
      return Ok{};
    });
    if (!r)
      return fail(r.error());
    return Ok{};
  }
  Result<void> show_notice(ViewNotice notice) override {
    auto r = with_record<Ok>(core_, label_, id_, [&](WindowRecord& w) -> Result<Ok> {
      w.notices->show(std::move(notice));
      return Ok{};
    });
    if (!r)
      return fail(r.error());
    return Ok{};
  }
  Result<void> show_download_strip(DownloadStrip strip) override {
    auto r = with_record<Ok>(core_, label_, id_, [&](WindowRecord& w) -> Result<Ok> {
      w.downloads->show(std::move(strip));
      return Ok{};
    });
    if (!r)
      return fail(r.error());
    return Ok{};
  }
  Result<void> with_native(std::function<void(NativeWebView&)> task) override {
    std::shared_ptr<AppCore> core = core_.lock();
    if (!core)
      return fail(Error{"application has ended"});
    // On the main thread the task runs at once and a missing window is reported. From any other
    // thread it is only posted: the result then says only whether posting worked, and a window
    // gone by the time the task runs means the task is skipped.
    if (core->is_main_thread()) {
      WindowRecord* r = core->find(id_);
      if (r == nullptr)
        return fail(gone(label_));
      task(*r->native);
      return Ok{};
    }
    // Capturing the shared `core` keeps the core alive until the posted task has run.
    return core->post([core, id = id_, task = std::move(task)] {
      if (WindowRecord* r = core->find(id))
        task(*r->native);
    });
  }

 private:
  std::weak_ptr<AppCore> core_;
  std::string label_;
  std::uint64_t id_;
};

class GtkWindowHandle final : public Window {
 public:
  GtkWindowHandle(std::weak_ptr<AppCore> core, std::string label, std::uint64_t id)
      : core_(std::move(core)), label_(std::move(label)), id_(id) {}

  std::string label() const override { return label_; }
  std::shared_ptr<WebView> web_view() const override {
    return make_web_view_handle(core_, label_, id_);
  }
  Result<void> unminimize() override {
    return act([](WindowRecord& r) { tk::unminimize(r.window.get()); });
  }
  Result<void> show() override {
    return act([](WindowRecord& r) { gtk_widget_set_visible(GTK_WIDGET(r.window.get()), TRUE); });
  }
  Result<void> focus() override {
    return act([](WindowRecord& r) { gtk_window_present(r.window.get()); });
  }
  Result<PhysicalSize> inner_size() const override {
    return with_record<PhysicalSize>(
        core_, label_, id_, [](WindowRecord& r) -> Result<PhysicalSize> {
          GtkWidget* w = GTK_WIDGET(r.window.get());
          // The size is converted from logical to physical pixels. A window laid out at 800×600
          // with scale 2 gives 1600×1200.
          int scale = gtk_widget_get_scale_factor(w);
          int width = tk::width_of(w);
          int height = tk::height_of(w);
          if (width <= 0 || height <= 0)
            gtk_window_get_default_size(r.window.get(), &width, &height);
          return PhysicalSize{static_cast<std::uint32_t>(width * scale),
                              static_cast<std::uint32_t>(height * scale)};
        });
  }
  Result<PhysicalPosition> outer_position() const override {
    return with_record<PhysicalPosition>(
        core_, label_, id_, [](WindowRecord& r) { return x11_outer_position(r.window.get()); });
  }
  Result<void> set_size(PhysicalSize size) override {
    auto r = with_record<Ok>(core_, label_, id_, [size](WindowRecord& w) -> Result<Ok> {
      GtkWidget* widget = GTK_WIDGET(w.window.get());
      int scale = gtk_widget_get_scale_factor(widget);
      // The default size is what the window comes back with if it is shown again; a window that
      // is already shown keeps its size unless the display server is asked directly.
      gtk_window_set_default_size(w.window.get(), static_cast<int>(size.width) / scale,
                                  static_cast<int>(size.height) / scale);
      // This fails only when the direct resize failed and the window is mapped. An unmapped window
      // just takes the new default size when shown.
      if (!x11_resize(w.window.get(), size) && gtk_widget_get_mapped(widget))
        return fail(Error{"window size cannot be changed on this display"});
      return Ok{};
    });
    if (!r)
      return fail(r.error());
    return Ok{};
  }
  Result<void> set_position(PhysicalPosition position) override {
    auto r = with_record<Ok>(core_, label_, id_, [position](WindowRecord& w) -> Result<Ok> {
      // Moving has no fallback, so the error of x11_move is passed on unchanged.
      Result<void> moved = x11_move(w.window.get(), position);
      if (!moved)
        return fail(moved.error());
      return Ok{};
    });
    if (!r)
      return fail(r.error());
    return Ok{};
  }
  Result<void> destroy() override {
    return act([](WindowRecord& r) { tk::destroy_window(r.window.get()); });
  }

 private:
  template <class F>
  Result<void> act(F f) {
    auto r = with_record<Ok>(core_, label_, id_, [&](WindowRecord& w) -> Result<Ok> {
      f(w);
      return Ok{};
    });
    if (!r)
      return fail(r.error());
    return Ok{};
  }

  std::weak_ptr<AppCore> core_;
  std::string label_;
  std::uint64_t id_;
};

}  // namespace

// The handles hold only a weak pointer to the core, so they do not keep the application alive.
std::shared_ptr<Window> make_window_handle(std::weak_ptr<AppCore> core, std::string label,
                                           std::uint64_t id) {
  return std::make_shared<GtkWindowHandle>(std::move(core), std::move(label), id);
}
std::shared_ptr<WebView> make_web_view_handle(std::weak_ptr<AppCore> core, std::string label,
                                              std::uint64_t id) {
  return std::make_shared<GtkWebViewHandle>(std::move(core), std::move(label), id);
}

}  // namespace vellumo::shell::gtk
