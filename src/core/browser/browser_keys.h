#pragma once
// The keys every browser window offers, and which of them the page sees first. Data only; any
// thread.

#include <span>
#include <string_view>

namespace vellumo::browser {

enum class BrowserCommand {
  Find,
  FindNext,
  FindPrevious,
  ZoomIn,
  ZoomOut,
  ZoomReset,
  Reload,
  ReloadBypassingCache,
  Back,
  Forward,
  ToggleFullScreen,
  Print,
};

enum class KeyTiming {
  // The page sees the key first and keeps it by handling it (preventDefault); a key it leaves
  // alone runs the command.
  PageFirst,
  // Taken before the page: the engine reports these keys as handled whatever the page did, so
  // after the page nothing would ever be left to run.
  BeforePage,
};

struct BrowserKey {
  bool control = false;
  bool shift = false;
  bool alt = false;
  // The key by its X keysym name ("F5", "r", "Left", "plus", "KP_Add"), which toolkits share.
  std::string_view key;
  BrowserCommand command;
  KeyTiming timing;
};

std::span<const BrowserKey> browser_keys();

}  // namespace vellumo::browser
