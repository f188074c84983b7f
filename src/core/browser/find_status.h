#pragma once
// Where the find bar stands among the matches on the page, and what its label says. The engine
// counts the matches but does not say which one it shows; the count and the moves made since the
// search began tell it, as every search starts at the first match and wraps around. Pure; any
// thread.

#include <string>

namespace vellumo::browser {

struct FindStatus {
  bool searching = false;  // the entry holds text
  bool counted = false;    // the engine has counted the matches of that text
  unsigned count = 0;
  unsigned current = 0;  // 1-based; 0 while nothing is counted or nothing matches
};

// A new text to find (empty: no search).
FindStatus find_started(bool has_text);
// The engine's count of the current text's matches.
FindStatus find_counted(FindStatus status, unsigned count);
// A step to the next or the previous match, wrapping around at either end.
FindStatus find_moved(FindStatus status, bool forward);

// "3 von 12", "Keine Treffer", or nothing while there is nothing to say.
std::string find_label(const FindStatus& status);

}  // namespace vellumo::browser
