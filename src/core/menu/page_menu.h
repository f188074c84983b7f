#pragma once
// Which of the engine's entries the menu of a page (a right click on it) keeps, and what the kept
// ones are called. Plain values and a pure function; any thread.
//
// Every entry that opens something in a new window ends in the engine's request for a new window,
// which the client answers as it answers a page's own (an attachment window, the default browser
// or nothing); the entries say "Fenster" whatever the engine's translation says. Download entries
// end in the client's download rules. An entry this client does not know is removed: a later
// engine may add one that opens a way around those rules.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vellumo::menu {

enum class PageMenuAction {
  Separator,
  Unknown,  // an action of a later engine, or one without a counterpart here
  Custom,   // an entry added by an application; this client adds none
  OpenLink,
  OpenLinkInNewWindow,
  DownloadLink,
  CopyLink,
  OpenImageInNewWindow,
  DownloadImage,
  CopyImage,
  CopyImageAddress,
  OpenFrameInNewWindow,
  OpenVideoInNewWindow,
  OpenAudioInNewWindow,
  DownloadVideo,
  DownloadAudio,
  CopyVideoAddress,
  CopyAudioAddress,
  MediaControl,  // play, pause, mute, loop, controls, video full screen
  GoBack,
  GoForward,
  Stop,
  Reload,
  Editing,  // cut, copy, paste, delete, select all, input methods, emoji, spelling, fonts
  InspectElement,
};

struct PageMenuEntry {
  std::size_t from = 0;              // index of the engine's entry
  std::optional<std::string> label;  // the client's own label; none keeps the engine's
};

// The entries to show, in the engine's order. `developer_tools` is whether the view has the
// engine's developer tools switched on. No separator is left first, last or next to another.
std::vector<PageMenuEntry> page_menu(const std::vector<PageMenuAction>& engine_entries,
                                     bool developer_tools);

}  // namespace vellumo::menu
