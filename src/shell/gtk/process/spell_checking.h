#pragma once
// Spell checking of the page's text fields and editable areas, in the languages core/spelling
// picks from the locale and the installed dictionaries. Main thread. Loading the dictionaries takes
// a quarter of a second of the main thread, so the start leaves it until the first page has loaded;
// the engine applies the choice to every page at once.

#include "shell/gtk/support/toolkit.h"

namespace vellumo::shell::gtk {

// Turns the engine's spell checking on for those languages; leaves it off when none has a
// dictionary.
void apply_spell_checking(EngineSession* session);

}  // namespace vellumo::shell::gtk
