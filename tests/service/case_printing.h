#pragma once
// Table cases of these tests print as their name in failure messages instead of as raw bytes.

#include <ostream>

namespace vellumo::demo {

template <class Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace vellumo::demo
