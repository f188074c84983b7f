#pragma once
// The generated configuration handed to the shell at start-up. build_generated_context() may run on
// any thread (the entry runs it on a start-up thread of its own); the record is a plain value that
// the caller then owns.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/config/assets.h"
#include "core/config/config_values.h"
#include "core/config/semver.h"
#include "core/config/window_icon.h"
#include "core/support/result.h"

namespace vellumo::config {

struct PackageInfo {
  std::string name;  // the product name
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct GeneratedContext {
  std::string product_name;
  std::string identifier;
  std::string version;  // as written in the configuration; parsed in package.version
  PackageInfo package;

  // Always empty: every window is made in code, so the configuration may declare none (the build
  // refuses a configuration that does), so only labels are modelled.
  std::vector<std::string> declared_windows;
  std::optional<std::string> dev_url;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;  // in the configured order

  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  bool freeze_prototype = false;
  // Always empty: the shell installs no channel from pages to native code, so there is nothing to
  // grant and no permission catalogue to build.
  std::vector<std::string> capabilities;

  std::span<const AssetEntry> assets;  // read with get_asset(assets, key)
  WindowIcon default_window_icon;
};

// Assembles the generated configuration from `values`; fails when the version does not parse.
Result<GeneratedContext> build_generated_context(const ConfigValues& values);

// The same from the values the build compiled in.
Result<GeneratedContext> build_generated_context();

}  // namespace vellumo::config
