#pragma once
// The download manager: where a file that a service page offers is written, and the registry that
// keeps downloads running at the same time from sharing a name.
//
// Every destination handed back is a file this program has just created itself, exclusively and
// empty, under the registry lock: the engine deletes the destination of a failed download, so a
// path a user's file could occupy must never reach it. After a failed download only that file is
// removed, and only while it is still the one created.
//
// Threads: any thread; the shell calls the handlers on its main thread. The registry lock is the
// only lock taken, and the file-system work of one request runs under it.

#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "core/support/result.h"
#include "core/url/url.h"

namespace vellumo::app {

inline constexpr std::string_view kNoDownloadsFolder =
    "Vellumo could not find the Downloads folder.";
inline constexpr std::string_view kDownloadFailed = "Vellumo could not complete a download.";

// Where a home directory may come from: the HOME variable, and the account record of the user the
// process runs as.
struct HomeSources {
  std::optional<std::string> home_variable;
  std::optional<std::string> account_home;
};

// Reads both now.
HomeSources read_home_sources();

// The home directory joined with "Downloads": HOME when set and not empty, else the account's home
// directory. Nothing when neither exists or the result is not absolute.
std::optional<std::string> downloads_folder(const HomeSources& home);

struct DownloadRequest {
  url::Url url;  // of the request that started the download
  // Of the response that serves the file, after redirects; nothing when the shell could not say.
  std::optional<url::Url> response_url;
  std::string proposed;  // the proposed destination; only its last component is used
};

// True when nothing holds `candidate`: no reservation in `registry` and no entry on disk under
// that name (a dangling symbolic link counts), nor the engine's partial-download files beside it.
// Call with the registry lock held.
bool is_destination_free(const DownloadRegistry& registry, const std::string& candidate);

// The name search: the folder joined with `file_name`, else its numbered variants, first free one
// wins and is created on disk exclusively (a name that appears meanwhile makes the search go on).
// Call with the registry lock held; reserves nothing itself.
Result<OwnFile> choose_download_path(const DownloadRegistry& registry, const std::string& folder,
                                     const std::string& file_name);

// "requested": true to proceed, with `destination` replaced by the chosen path and the path
// reserved under the request's URL; false to cancel. Writes one of the two lines on standard error
// when the Downloads folder is missing or the file cannot be created.
bool handle_download_requested(AppState& state, const DownloadRequest& request,
                               std::string& destination, const HomeSources& home);

// "finished": releases the reservation of the URL's download; on failure removes the download's
// own empty placeholder if it is still there, and writes the failure line. Always true.
bool handle_download_finished(AppState& state, const url::Url& url,
                              const std::optional<std::string>& path, bool success);

}  // namespace vellumo::app
