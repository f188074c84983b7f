#pragma once
// The one way the program writes to standard error: a whole line at a time. Any thread.

#include <string_view>

namespace vellumo {

// Writes `text` and a line feed to standard error in one write, so that lines written by several
// threads at once never run into each other, and flushes before returning (the caller may end the
// process next).
void write_error_line(std::string_view text);

}  // namespace vellumo
