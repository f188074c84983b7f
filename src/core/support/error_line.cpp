#include "core/support/error_line.h"

#include <cstdio>
#include <string>

namespace vellumo {

void write_error_line(std::string_view text) {
  // One buffer, one call: the stream's lock is held for the whole line.
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace vellumo
