/*
 * Adapts a WindowRecord to the NativeWebView interface. Every call reads or writes the record's
 * fields directly, and awaiting a frame report goes to hold_for_frame_report with the same record.
 * Only a reference is kept, so the record must outlive the returned view.
 */
#include "shell/gtk/navigation/native_web_view.h"

#include "shell/gtk/app_core.h"
#include "shell/gtk/window/window_record.h"

namespace vellumo::shell::gtk {
namespace {

class NativeWebViewImpl final : public NativeWebView {
 public:
  explicit NativeWebViewImpl(WindowRecord& record) : record_(record) {}
  std::string label() const override { return record_.label; }
  // shared_from_this needs the core to be owned by a shared_ptr already; the handle shares that
  // ownership instead of starting a new one.
  std::shared_ptr<AppHandle> app() const override { return record_.core->shared_from_this(); }
  std::shared_ptr<NavigationDelegate> navigation_delegate() const override {
    return record_.current;
  }
  void set_navigation_delegate(std::shared_ptr<NavigationDelegate> delegate) override {
    record_.current = std::move(delegate);
  }
  bool await_frame_report(const NavigationAction& action, std::chrono::milliseconds deadline,
                          DecisionHandler decide) override {
    return hold_for_frame_report(record_, action, deadline, std::move(decide));
  }

 private:
  WindowRecord& record_;
};

}  // namespace

std::unique_ptr<NativeWebView> make_native_web_view(WindowRecord& record) {
  return std::make_unique<NativeWebViewImpl>(record);
}

}  // namespace vellumo::shell::gtk
