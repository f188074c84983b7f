#pragma once
// The download manager: where a file that a service page offers is written, and the registry that
// keeps downloads running at the same time from sharing a name.
//
// The name is chosen and reserved when a download is requested, but the engine writes inside a
// new folder of the download's own (see partial_download.h): the engine deletes the destination of
// a failed download, so a path a user's file could occupy must never reach it, and nothing may
// stand under the chosen name before the file is whole. A finished file is moved to its name by a
// rename that replaces nothing; if another program has taken the name meanwhile, the file goes to
// the next free one.
//
// Threads: any thread; the shell calls the handlers on its main thread. The registry lock is the
// only lock taken, and the file-system work of one request runs under it.

#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "core/files/base_dirs.h"
#include "core/support/result.h"
#include "core/url/url.h"

namespace vellumo::app {

inline constexpr std::string_view kNoDownloadsFolder =
    "Vellumo could not find the Downloads folder.";
inline constexpr std::string_view kDownloadFailed = "Vellumo could not complete a download.";

// Where a home directory may come from: the HOME variable, and the account record of the user the
// process runs as; and the XDG base directories, for the application's data folder.
using HomeSources = files::BaseDirSources;

// Reads them now.
HomeSources read_home_sources();

// The home directory joined with "Downloads": HOME when set and not empty, else the account's home
// directory. Nothing when neither exists or the result is not absolute.
std::optional<std::string> downloads_folder(const HomeSources& home);

// The journal of running downloads: "unfinished-downloads" in the data folder that website data
// of application `identifier` uses (files::application_folders), so that whatever clears one
// finds the other. Nothing when website data has no folder either.
std::optional<std::string> download_journal_folder(const HomeSources& home,
                                                   std::string_view identifier);

struct DownloadRequest {
  url::Url url;  // of the request that started the download
  // Of the response that serves the file, after redirects; nothing when the shell could not say.
  std::optional<url::Url> response_url;
  std::string proposed;  // the proposed destination; only its last component is used
};

// True when nothing holds `candidate`: no reservation in `registry` and no entry on disk under
// that name (a dangling symbolic link counts). Call with the registry lock held.
bool is_destination_free(const DownloadRegistry& registry, const std::string& candidate);

// The name search: the folder joined with `file_name`, else its numbered variants, each cut to fit
// beside the engine's partial file; the first free one wins. Call with the registry lock held;
// reserves nothing itself.
Result<std::string> choose_download_path(const DownloadRegistry& registry,
                                         const std::string& folder, const std::string& file_name);

// "requested": true to proceed, with a path reserved under the request's URL and `destination`
// replaced by where the engine writes until the download has finished; false to cancel. Writes
// one of the two lines on standard error when the Downloads folder is missing or the download's
// folder cannot be created.
bool handle_download_requested(AppState& state, const DownloadRequest& request,
                               std::string& destination, const HomeSources& home);

// The name reserved for the running download that the engine writes at `destination`.
std::optional<std::string> reserved_name(AppState& state, const std::string& destination);

// "finished": on success moves the file to its reserved name (or, if another program took that
// name meanwhile, to the next free one); removes the download's own folder; releases the
// reservation of the URL's download; writes the failure line when the download failed or its
// file could not be moved. `path` is the destination the download was given. Answers where the
// file landed: nothing when it failed.
std::optional<std::string> finish_download(AppState& state, const url::Url& url,
                                           const std::optional<std::string>& path, bool success);

// finish_download for the shell's "finished" event, where the answer is of no use. Always true.
bool handle_download_finished(AppState& state, const url::Url& url,
                              const std::optional<std::string>& path, bool success);

}  // namespace vellumo::app
