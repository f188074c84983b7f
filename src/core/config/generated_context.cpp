#include "core/config/generated_context.h"

#include <utility>

namespace vellumo::config {
namespace {

std::optional<std::string> to_optional_string(std::optional<std::string_view> text) {
  if (!text) {
    return std::nullopt;
  }
  return std::string(*text);
}

}  // namespace

Result<GeneratedContext> build_generated_context(const ConfigValues& values) {
  Result<SemVer> version = parse_semver(values.version);
  if (!version) {
    return fail(version.error());
  }
  GeneratedContext context;
  context.product_name = std::string(values.product_name);
  context.identifier = std::string(values.identifier);
  context.version = std::string(values.version);
  context.package = PackageInfo{
      .name = std::string(values.product_name),
      .version = std::move(version).value(),
      .authors = std::string(values.authors),
      .description = std::string(values.description),
      .package_name = std::string(values.package_name),
  };
  context.dev_url = to_optional_string(values.dev_url);
  context.frontend_dist = std::string(values.frontend_dist);
  context.bundle_icons.assign(values.bundle_icons.begin(), values.bundle_icons.end());
  context.csp = to_optional_string(values.csp);
  context.dev_csp = to_optional_string(values.dev_csp);
  context.freeze_prototype = values.freeze_prototype;
  context.assets = asset_entries();
  context.default_window_icon = default_window_icon();
  return context;
}

Result<GeneratedContext> build_generated_context() {
  return build_generated_context(generated_config_values());
}

}  // namespace vellumo::config
