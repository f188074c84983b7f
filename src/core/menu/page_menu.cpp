/*
 * Filters the engine's entries for a page's context menu. fate decides, for each action, whether
 * its entry stays and whether the client gives it its own label. page_menu then walks the engine's
 * list once, keeps the surviving entries in order and places a separator only where one stood
 * between two kept entries. Each output entry records the engine's index, so the caller can map it
 * back to the engine's own item.
 */
#include "core/menu/page_menu.h"

namespace vellumo::menu {
namespace {

// keep false drops the entry; a null label keeps the engine's own text.
struct Fate {
  bool keep = true;
  const char* label = nullptr;
};

// New-window and download entries stay with the client's label, and inspection stays only while
// developer tools are on. Unknown and custom actions are dropped, and the listed remainder stays
// unchanged.
Fate fate(PageMenuAction action, bool developer_tools) {
  switch (action) {
    case PageMenuAction::OpenLinkInNewWindow:
      return {true,
              "Link in neuem Fenster \xC3\xB6"
              "ffnen"};
    case PageMenuAction::OpenImageInNewWindow:
      return {true,
              "Bild in neuem Fenster \xC3\xB6"
              "ffnen"};
    case PageMenuAction::OpenFrameInNewWindow:
      return {true,
              "Rahmen in neuem Fenster \xC3\xB6"
              "ffnen"};
    case PageMenuAction::OpenVideoInNewWindow:
      return {true,
              "Video in neuem Fenster \xC3\xB6"
              "ffnen"};
    case PageMenuAction::OpenAudioInNewWindow:
      return {true,
              "Audio in neuem Fenster \xC3\xB6"
              "ffnen"};
    case PageMenuAction::DownloadLink:
      return {true, "Verlinkte Datei herunterladen"};
    case PageMenuAction::DownloadImage:
      return {true, "Bild herunterladen"};
    case PageMenuAction::DownloadVideo:
      return {true, "Video herunterladen"};
    case PageMenuAction::DownloadAudio:
      return {true, "Audio herunterladen"};
    case PageMenuAction::InspectElement:
      return {developer_tools, nullptr};
    case PageMenuAction::Unknown:
    case PageMenuAction::Custom:
      return {false, nullptr};
    case PageMenuAction::Separator:
    case PageMenuAction::OpenLink:
    case PageMenuAction::CopyLink:
    case PageMenuAction::CopyImage:
    case PageMenuAction::CopyImageAddress:
    case PageMenuAction::CopyVideoAddress:
    case PageMenuAction::CopyAudioAddress:
    case PageMenuAction::MediaControl:
    case PageMenuAction::GoBack:
    case PageMenuAction::GoForward:
    case PageMenuAction::Stop:
    case PageMenuAction::Reload:
    case PageMenuAction::Editing:
      break;
  }
  // The default Fate: the entry is kept with the engine's label.
  return {};
}

}  // namespace

std::vector<PageMenuEntry> page_menu(const std::vector<PageMenuAction>& engine_entries,
                                     bool developer_tools) {
  std::vector<PageMenuEntry> out;
  // A separator is shown only between two entries that stay: the last one seen after a kept
  // entry waits for the next kept entry. (A plain index and a flag: GCC 12 at -O2 takes an
  // optional index here for one that may be read uninitialised.)
  std::size_t separator = 0;
  bool separator_waits = false;
  for (std::size_t i = 0; i < engine_entries.size(); ++i) {
    const PageMenuAction action = engine_entries[i];
    if (action == PageMenuAction::Separator) {
      // A separator before any kept entry is dropped, so none leads the menu. For [OpenLink,
      // Separator, Custom, Separator, Reload] the output is indices 0, 3 and 4: Custom is dropped,
      // and the second separator overwrites the first.
      if (!out.empty()) {
        separator = i;
        separator_waits = true;
      }
      continue;
    }
    const Fate f = fate(action, developer_tools);
    if (!f.keep)
      continue;
    if (separator_waits)
      out.push_back({separator, std::nullopt});
    // Cleared after the flush, so that each gap shows one separator; a trailing one is never
    // flushed.
    separator_waits = false;
    out.push_back({i, f.label != nullptr ? std::optional<std::string>(f.label) : std::nullopt});
  }
  return out;
}

}  // namespace vellumo::menu
