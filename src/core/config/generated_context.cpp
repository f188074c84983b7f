/*
 * Parses the configured version first and, only when it parses, copies the compiled-in
 * configuration values into an owned GeneratedContext, adding the asset table and the default
 * window icon; the form without arguments feeds it the build's own values.
 */
#include "core/config/generated_context.h"

#include <utility>

namespace vellumo::config {

Result<GeneratedContext> build_generated_context(const ConfigValues& values) {
  // A version that fails to parse ends the build with the parser's error, and nothing is
  // assembled.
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
  context.built_in_pages = std::string(values.built_in_pages);
  context.icons.assign(values.icons.begin(), values.icons.end());
  context.assets = asset_entries();
  context.default_window_icon = default_window_icon();
  return context;
}

Result<GeneratedContext> build_generated_context() {
  return build_generated_context(generated_config_values());
}

}  // namespace vellumo::config
