#pragma once
// The files that the demo service offers for download. Constants and pure functions; any thread.

#include <span>
#include <string_view>

namespace vellumo::demo {

struct DownloadFile {
  std::string_view path;
  std::string_view content_type;
  std::string_view disposition;  // the Content-Disposition header as sent
  // The name a careful client ends up with for this file (the last component of what the server
  // suggests), for tests that look into the Downloads folder.
  std::string_view expected_name;
  std::string_view body;
};

// Every file served under /files/ except those streamed below (see routes.h).
std::span<const DownloadFile> download_files();
// The entry for `path`, or nullptr.
const DownloadFile* find_download(std::string_view path);

// /files/slow.txt: the first part goes out with the headers, the rest only after the delay that
// the query asks for.
inline constexpr std::string_view kSlowFileName = "slow.txt";
inline constexpr std::string_view kSlowFileHead = "Erster Teil der langsamen Datei.\n";
inline constexpr std::string_view kSlowFileTail = "Zweiter Teil, nach der Wartezeit.\n";

// /files/broken.txt: the first part, then the connection closes.
inline constexpr std::string_view kBrokenFileName = "broken.txt";
inline constexpr std::string_view kBrokenFileHead = "Erster Teil, dann bricht die Verbindung ab.\n";

// /files/stalled.txt?ms=N: a first part larger than what the engine buffers before it names a
// destination goes out at once, the rest only after the delay that the query asks for: a download
// that is under way, its destination named, for that long.
inline constexpr std::string_view kStalledFileName = "stalled.txt";
inline constexpr std::string_view kStalledFileTail = "Der Rest, nach der Wartezeit.\n";
std::string stalled_file_head();

// /files/large.bin?mb=N: N times one MiB of this byte pattern, at most kLargeFileCapMiB.
inline constexpr std::string_view kLargeFileName = "large.bin";
inline constexpr std::size_t kLargeFileDefaultMiB = 200;
inline constexpr std::size_t kLargeFileCapMiB = 2048;
// One MiB of the large file: bytes 0, 1, ..., 255 over and over.
std::string large_file_block();

}  // namespace vellumo::demo
