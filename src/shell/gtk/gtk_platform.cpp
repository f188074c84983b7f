#include "shell/gtk/gtk_platform.h"

#include "shell/gtk/app_core.h"

namespace vellumo::shell::gtk {
namespace {

class GtkApp final : public App {
 public:
  explicit GtkApp(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}
  std::shared_ptr<AppHandle> handle() override { return core_; }
  Result<int> run(RunEventHandler on_event) override { return core_->run(std::move(on_event)); }

 private:
  std::shared_ptr<AppCore> core_;
};

class GtkPlatform final : public Platform {
 public:
  Result<std::unique_ptr<App>> build(AppBuilder builder, ShellConfig config) override {
    auto core = AppCore::create(std::move(config), std::move(builder));
    if (!core)
      return fail(core.error());
    return std::unique_ptr<App>(std::make_unique<GtkApp>(std::move(core.value())));
  }
};

}  // namespace

std::unique_ptr<Platform> make_gtk_platform() {
  return std::make_unique<GtkPlatform>();
}

}  // namespace vellumo::shell::gtk
