// Writes the inputs of the URL test data as a libFuzzer seed corpus: one file per input, and one
// per input with its base after a 0xFF byte, the form url_fuzz reads a base from.

#include <cstdio>
#include <fstream>
#include <string>

#include "url_cases.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: url_fuzz_seeds OUTPUT_DIR CASES.json...\n");
    return 2;
  }
  const std::string dir = argv[1];
  size_t written = 0;
  for (int i = 2; i < argc; ++i) {
    for (const auto& c : vellumo::testing::load_url_cases(argv[i], "seed")) {
      if (!c.load_error.empty()) {
        std::fprintf(stderr, "%s\n", c.load_error.c_str());
        return 1;
      }
      std::string content = c.input;
      if (c.base) {
        content += '\xFF';
        content += *c.base;
      }
      std::ofstream out(dir + "/" + std::to_string(i) + "_" + c.name, std::ios::binary);
      out << content;
      if (!out) {
        std::fprintf(stderr, "cannot write into %s\n", dir.c_str());
        return 1;
      }
      ++written;
    }
  }
  std::printf("%zu seeds written to %s\n", written, dir.c_str());
  return 0;
}
