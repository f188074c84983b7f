/*
 * Fits AppCore to the shell's Platform and App interfaces. build creates the core from the config,
 * the builder, the kept arguments and the one shared signal object; the App it returns only
 * forwards handle and run to that core.
 */
#include "shell/gtk/gtk_platform.h"

#include "shell/gtk/app_core.h"
#include "shell/gtk/process/signals.h"

namespace vellumo::shell::gtk {
namespace {

class GtkApp final : public App {
 public:
  explicit GtkApp(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}
  // The core itself serves as the application's handle, shared with whoever holds it.
  std::shared_ptr<AppHandle> handle() override { return core_; }
  Result<int> run(RunEventHandler on_event) override { return core_->run(std::move(on_event)); }

 private:
  std::shared_ptr<AppCore> core_;
};

class GtkPlatform final : public Platform {
 public:
  explicit GtkPlatform(std::vector<std::string> args)
      : exit_on_signals_(std::make_shared<ExitOnSignals>()), args_(std::move(args)) {}
  Result<std::unique_ptr<App>> build(AppBuilder builder, ShellConfig config) override {
    auto core = AppCore::create(std::move(config), std::move(builder), args_, exit_on_signals_);
    // When the core cannot be made, its error is passed on unchanged.
    if (!core)
      return fail(core.error());
    return std::unique_ptr<App>(std::make_unique<GtkApp>(std::move(core.value())));
  }

 private:
  // First of all: a stop signal from here on waits for the application's event loop.
  std::shared_ptr<ExitOnSignals> exit_on_signals_;
  std::vector<std::string> args_;
};

}  // namespace

std::unique_ptr<Platform> make_gtk_platform(std::vector<std::string> args) {
  return std::make_unique<GtkPlatform>(std::move(args));
}

}  // namespace vellumo::shell::gtk
