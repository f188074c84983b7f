#include "app/downloads.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "core/download/file_name.h"
#include "core/policy/link_class.h"
#include "core/support/error_line.h"

namespace vellumo::app {
namespace {

void write_line(std::string_view text) {
  write_error_line(text);
}

std::string join(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (out.empty() || out.back() != '/')
    out += '/';
  out += name;
  return out;
}

bool exists_without_following(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_in_app(const url::Url& u, const url::Url& service) {
  return policy::classify_link(u, service) == policy::LinkClass::InApp;
}

// The created file, or the errno of the attempt.
struct Creation {
  std::optional<OwnFile> file;
  int error = 0;
};

// O_EXCL makes the creation fail on any existing entry, a symbolic link included, so the file is
// new and ours; owner read/write only until the engine replaces it.
Creation create_exclusively(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return Creation{std::nullopt, errno};
  return Creation{OwnFile(path, fd), 0};
}

}  // namespace

HomeSources read_home_sources() {
  HomeSources out;
  if (const char* home = std::getenv("HOME"))
    out.home_variable = home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd record {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr)
    out.account_home = found->pw_dir;
  return out;
}

std::optional<std::string> downloads_folder(const HomeSources& home) {
  std::optional<std::string> dir;
  if (home.home_variable && !home.home_variable->empty())
    dir = home.home_variable;
  else if (home.account_home && !home.account_home->empty())
    dir = home.account_home;
  if (!dir || dir->front() != '/')
    return std::nullopt;
  return join(*dir, "Downloads");
}

bool is_destination_free(const DownloadRegistry& registry, const std::string& candidate) {
  const std::filesystem::path wanted(candidate);
  for (const auto& [url, entry] : registry) {
    for (const std::string& reserved : entry.reserved_paths) {
      if (std::filesystem::path(reserved) == wanted)
        return false;
    }
  }
  // The engine writes beside the destination and first renames an existing "<dest>.wkdownload"
  // over "<dest>.wkdownload~": a user's files under those names would be moved or replaced.
  return !exists_without_following(candidate) &&
         !exists_without_following(candidate + ".wkdownload") &&
         !exists_without_following(candidate + ".wkdownload~");
}

Result<OwnFile> choose_download_path(const DownloadRegistry& registry, const std::string& folder,
                                     const std::string& file_name) {
  std::optional<download::NameParts> parts;
  // The candidate counter is a 32-bit signed number: 0 is the name itself, then 1, 2, 3, ...
  for (std::int64_t n = 0; n <= std::numeric_limits<std::int32_t>::max(); ++n) {
    std::string candidate;
    if (n == 0) {
      candidate = join(folder, file_name);
    } else {
      if (!parts)
        parts = download::split_file_name(file_name);
      candidate = join(folder, download::numbered_name(*parts, static_cast<std::int32_t>(n)));
    }
    if (!is_destination_free(registry, candidate))
      continue;
    Creation created = create_exclusively(candidate);
    if (created.file)
      return std::move(*created.file);
    // Something appeared under the name since the test: it is someone else's, go on.
    if (created.error == EEXIST)
      continue;
    return fail(candidate + ": " + std::strerror(created.error));
  }
  return fail("every numbered name of " + file_name + " is taken");
}

bool handle_download_requested(AppState& state, const DownloadRequest& request,
                               std::string& destination, const HomeSources& home) {
  // Where the file really comes from counts too: an <a download> redirected to another site keeps
  // the service's address in its request.
  if (!is_in_app(request.url, state.service_url) || !request.response_url ||
      !is_in_app(*request.response_url, state.service_url))
    return false;
  std::optional<std::string> name = download::last_component(request.proposed);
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
    Result<OwnFile> found = choose_download_path(*registry, *folder, *name);
    if (!found)
      return fail(found.error());
    DownloadEntry& entry = (*registry)[request.url.href()];
    entry.reserved_paths.push_back(found->path());
    ++entry.in_flight;
    destination = found->path();
    entry.placeholders.push_back(std::move(found).value());
    return Ok{};
  }();
  if (!chosen) {
    write_line(kDownloadFailed);
    return false;
  }
  return true;
}

bool handle_download_finished(AppState& state, const url::Url& url,
                              const std::optional<std::string>& path, bool success) {
  {
    auto registry = state.active_downloads.lock();
    auto it = registry->find(url.href());
    if (it != registry->end()) {
      DownloadEntry& entry = it->second;
      // Under the lock, so that no new request can take the name between the test and the removal.
      if (path) {
        auto own = std::find_if(entry.placeholders.begin(), entry.placeholders.end(),
                                [&](const OwnFile& f) { return f.path() == *path; });
        if (own != entry.placeholders.end()) {
          if (!success)
            own->remove_if_still_there();
          entry.placeholders.erase(own);
        }
      }
      if (--entry.in_flight == 0)
        registry->erase(it);
    }
  }
  if (!success)
    write_line(kDownloadFailed);
  return true;
}

}  // namespace vellumo::app
