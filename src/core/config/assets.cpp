#include "core/config/assets.h"

#include <algorithm>
#include <utility>

#include "core/config/brotli_decode.h"

namespace vellumo::config {
namespace {

// Hashes that apply to every HTML asset, and those of single pages by key. Both are empty: no
// content-security policy is configured, and the one page carries its own in the document.
constexpr std::span<const std::string_view> kGlobalCspHashes{};
constexpr std::span<const std::pair<std::string_view, std::span<const std::string_view>>>
    kPageCspHashes{};

}  // namespace

std::optional<std::vector<std::uint8_t>> get_asset(std::span<const AssetEntry> table,
                                                   std::string_view key) {
  const auto entry =
      std::find_if(table.begin(), table.end(), [key](const AssetEntry& e) { return e.key == key; });
  if (entry == table.end()) {
    return std::nullopt;
  }
  return decompress_brotli(entry->stored);
}

std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key) {
  return get_asset(asset_entries(), key);
}

std::vector<std::string> asset_csp_hashes(std::string_view key) {
  std::vector<std::string> hashes(kGlobalCspHashes.begin(), kGlobalCspHashes.end());
  for (const auto& [page, page_hashes] : kPageCspHashes) {
    if (page == key) {
      hashes.insert(hashes.end(), page_hashes.begin(), page_hashes.end());
    }
  }
  return hashes;
}

std::optional<std::string> asset_csp_header(std::span<const std::string> hashes) {
  if (hashes.empty())
    return std::nullopt;
  std::string header = "script-src 'self'";
  for (const std::string& hash : hashes) {
    header += " '";
    header += hash;
    header += '\'';
  }
  return header;
}

void setup_assets() {}

}  // namespace vellumo::config
