#pragma once
// Spell checking of the page's text fields and editable areas, in the languages core/spelling
// picks from the locale and the installed dictionaries. Main thread, before the first web view.

#include "shell/gtk/support/toolkit.h"

namespace vellumo::shell::gtk {

// Turns the engine's spell checking on for those languages; leaves it off when none has a
// dictionary.
void apply_spell_checking(EngineSession* session);

}  // namespace vellumo::shell::gtk
