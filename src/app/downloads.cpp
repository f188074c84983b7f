#include "app/downloads.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>

#include "core/download/file_name.h"
#include "core/files/paths.h"
#include "core/policy/link_class.h"
#include "core/support/error_line.h"

namespace vellumo::app {
namespace {

using files::join;

void write_line(std::string_view text) {
  write_error_line(text);
}

bool exists_without_following(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// HOME when set and not empty, else the account's home directory; only an absolute one.
std::optional<std::string> home_directory(const HomeSources& home) {
  std::optional<std::string> dir = files::home_folder(home);
  if (!dir || dir->front() != '/')
    return std::nullopt;
  return dir;
}

}  // namespace

bool is_destination_free(const DownloadRegistry& registry, const std::string& candidate) {
  const std::filesystem::path wanted(candidate);
  for (const auto& [url, entry] : registry) {
    for (const std::string& reserved : entry.reserved_paths) {
      if (std::filesystem::path(reserved) == wanted)
        return false;
    }
  }
  return !exists_without_following(candidate);
}

namespace {

bool is_in_app(const url::Url& u, const url::Url& service) {
  return policy::classify_link(u, service) == policy::LinkClass::InApp;
}

// The name search over the candidates of `file_name`: the first free one that `claim` takes wins.
// `claim` answers false when an entry has appeared under the name since the test: the search goes
// on.
template <class Claim>
Result<std::string> search_names(const DownloadRegistry& registry, const std::string& folder,
                                 const std::string& file_name, Claim claim) {
  std::optional<download::NameParts> parts;
  // The candidate counter is a 32-bit signed number: 0 is the name itself, then 1, 2, 3, ...
  for (std::int64_t n = 0; n <= std::numeric_limits<std::int32_t>::max(); ++n) {
    std::string candidate;
    if (n == 0) {
      candidate = join(folder, download::first_candidate(file_name));
    } else {
      if (!parts)
        parts = download::split_file_name(file_name);
      candidate = join(folder, download::numbered_name(*parts, static_cast<std::int32_t>(n)));
    }
    if (!is_destination_free(registry, candidate))
      continue;
    Result<bool> claimed = claim(candidate);
    if (!claimed)
      return fail(claimed.error());
    if (*claimed)
      return candidate;
  }
  return fail("every numbered name of " + file_name + " is taken");
}

// Moves a finished file to its reserved name, or to the next free one when another program has
// taken that name since the request. Under the registry lock.
Result<std::string> publish(const DownloadRegistry& registry, const RunningDownload& download) {
  Result<Published> placed = download.partial.publish(download.reserved);
  if (!placed)
    return fail(placed.error());
  if (*placed == Published::Moved)
    return download.reserved;
  return search_names(registry, download.folder, download.file_name,
                      [&](const std::string& candidate) -> Result<bool> {
                        Result<Published> moved = download.partial.publish(candidate);
                        if (!moved)
                          return fail(moved.error());
                        return *moved == Published::Moved;
                      });
}

}  // namespace

Result<std::string> choose_download_path(const DownloadRegistry& registry,
                                         const std::string& folder, const std::string& file_name) {
  return search_names(registry, folder, file_name,
                      [](const std::string&) -> Result<bool> { return true; });
}

HomeSources read_home_sources() {
  return files::read_base_dir_sources();
}

std::optional<std::string> downloads_folder(const HomeSources& home) {
  std::optional<std::string> dir = home_directory(home);
  if (!dir)
    return std::nullopt;
  return join(*dir, "Downloads");
}

std::optional<std::string> download_journal_folder(const HomeSources& home,
                                                   std::string_view identifier) {
  Result<files::ApplicationFolders> folders = files::application_folders(home, identifier);
  if (!folders)
    return std::nullopt;
  return join(folders->data, "unfinished-downloads");
}

bool handle_download_requested(AppState& state, const DownloadRequest& request,
                               std::string& destination, const HomeSources& home) {
  // Where the file really comes from counts too: an <a download> redirected to another site keeps
  // the service's address in its request.
  if (!is_in_app(request.url, state.service_url) || !request.response_url ||
      !is_in_app(*request.response_url, state.service_url))
    return false;
  std::optional<std::string> name =
      download::download_file_name(request.proposed, *request.response_url);
  if (!name || !download::is_single_component(*name))
    return false;
  std::optional<std::string> folder = downloads_folder(home);
  if (!folder) {
    write_line(kNoDownloadsFolder);
    return false;
  }
  // Users expect the file to land even in a fresh account: one level, the user's default mode.
  if (::mkdir(folder->c_str(), 0777) != 0 && errno != EEXIST) {
    write_line(kDownloadFailed);
    return false;
  }
  Result<void> chosen = [&]() -> Result<void> {
    auto registry = state.active_downloads.lock();
    Result<std::string> chosen = choose_download_path(*registry, *folder, *name);
    if (!chosen)
      return fail(chosen.error());
    Result<PartialDownload> partial = PartialDownload::create(
        *folder, std::filesystem::path(*chosen).filename().string(), state.download_journal);
    if (!partial)
      return fail(partial.error());
    DownloadEntry& entry = (*registry)[request.url.href()];
    entry.reserved_paths.push_back(*chosen);
    ++entry.in_flight;
    destination = partial->path();
    entry.running.push_back(
        RunningDownload{*folder, *name, std::move(*chosen), std::move(partial).value()});
    return Ok{};
  }();
  if (!chosen) {
    write_line(kDownloadFailed);
    return false;
  }
  return true;
}

std::optional<std::string> reserved_name(AppState& state, const std::string& destination) {
  auto registry = state.active_downloads.lock();
  for (const auto& [url, entry] : *registry) {
    for (const RunningDownload& d : entry.running) {
      if (d.partial.path() == destination)
        return std::filesystem::path(d.reserved).filename().string();
    }
  }
  return std::nullopt;
}

std::optional<std::string> finish_download(AppState& state, const url::Url& url,
                                           const std::optional<std::string>& path, bool success) {
  bool landed = success;
  std::optional<std::string> final_path;
  {
    auto registry = state.active_downloads.lock();
    auto it = registry->find(url.href());
    if (it != registry->end()) {
      DownloadEntry& entry = it->second;
      auto own =
          path ? std::find_if(entry.running.begin(), entry.running.end(),
                              [&](const RunningDownload& d) { return d.partial.path() == *path; })
               : entry.running.end();
      if (own != entry.running.end()) {
        // Under the lock, so that no new request can be given the name the file goes to.
        if (success) {
          Result<std::string> placed = publish(*registry, *own);
          landed = placed.ok();
          if (placed)
            final_path = std::move(placed).value();
        }
        own->partial.discard();
        entry.running.erase(own);
      }
      if (--entry.in_flight == 0)
        registry->erase(it);
    }
  }
  if (!landed) {
    write_line(kDownloadFailed);
    return std::nullopt;
  }
  return final_path;
}

bool handle_download_finished(AppState& state, const url::Url& url,
                              const std::optional<std::string>& path, bool success) {
  (void)finish_download(state, url, path, success);
  return true;
}

}  // namespace vellumo::app
