/*
 * Holds the browser keys as a constant table and hands it out read-only. Each entry pairs a set of
 * modifiers and an X keysym name with a command and with whether the page sees the key first.
 * Several entries lead to one command, so that its alternative keys all work.
 */
#include "core/browser/browser_keys.h"

#include <array>

namespace vellumo::browser {
namespace {

using enum BrowserCommand;
// The timing most entries use. Only Alt with Left or Right, for Back and Forward, is taken before
// the page, since the engine reports those keys as handled.
constexpr KeyTiming kPage = KeyTiming::PageFirst;

// Control with Shift and a letter arrives as the capital letter; a "plus" needs Shift on most
// layouts, so Control with Shift and "plus" is there too, as is the keypad's.
constexpr std::array kKeys = {
    BrowserKey{true, false, false, "f", Find, kPage},
    BrowserKey{false, false, false, "F3", FindNext, kPage},
    BrowserKey{false, true, false, "F3", FindPrevious, kPage},
    BrowserKey{true, false, false, "g", FindNext, kPage},
    BrowserKey{true, true, false, "g", FindPrevious, kPage},
    BrowserKey{true, true, false, "G", FindPrevious, kPage},
    BrowserKey{true, false, false, "plus", ZoomIn, kPage},
    BrowserKey{true, true, false, "plus", ZoomIn, kPage},
    BrowserKey{true, false, false, "equal", ZoomIn, kPage},
    BrowserKey{true, false, false, "KP_Add", ZoomIn, kPage},
    BrowserKey{true, false, false, "minus", ZoomOut, kPage},
    BrowserKey{true, false, false, "KP_Subtract", ZoomOut, kPage},
    BrowserKey{true, false, false, "0", ZoomReset, kPage},
    BrowserKey{true, false, false, "KP_0", ZoomReset, kPage},
    BrowserKey{false, false, false, "F5", Reload, kPage},
    BrowserKey{true, false, false, "r", Reload, kPage},
    BrowserKey{false, true, false, "F5", ReloadBypassingCache, kPage},
    BrowserKey{true, true, false, "r", ReloadBypassingCache, kPage},
    BrowserKey{true, true, false, "R", ReloadBypassingCache, kPage},
    BrowserKey{false, false, true, "Left", Back, KeyTiming::BeforePage},
    BrowserKey{false, false, true, "Right", Forward, KeyTiming::BeforePage},
    BrowserKey{false, false, false, "F11", ToggleFullScreen, kPage},
    BrowserKey{true, false, false, "p", Print, kPage},
};

}  // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const BrowserKey> browser_keys() {
  return kKeys;
}

}  // namespace vellumo::browser
