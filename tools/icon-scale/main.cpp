// vellumo-icon-scale IN.png SIZE OUT.png: the application icon at SIZE x SIZE pixels, for the
// icon theme. Run by the build; exit 1 with one line on standard error when the source cannot be
// read, is not square, or the result cannot be written.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int usage() {
  std::fprintf(stderr, "usage: vellumo-icon-scale IN.png SIZE OUT.png\n");
  return 2;
}

int failed(const std::string& what, const GError* error) {
  std::fprintf(stderr, "vellumo-icon-scale: %s: %s\n", what.c_str(),
               error != nullptr ? error->message : "unknown error");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4)
    return usage();
  char* end = nullptr;
  const long size = std::strtol(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || size < 1 || size > 4096)
    return usage();

  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbuf) source = gdk_pixbuf_new_from_file(argv[1], &error);
  if (source == nullptr)
    return failed(argv[1], error);
  if (gdk_pixbuf_get_width(source) != gdk_pixbuf_get_height(source)) {
    std::fprintf(stderr, "vellumo-icon-scale: %s is not square\n", argv[1]);
    return 1;
  }
  // The best of gdk-pixbuf's filters: icons go down to 16 pixels, where a cheap one aliases.
  g_autoptr(GdkPixbuf) scaled = gdk_pixbuf_scale_simple(source, static_cast<int>(size),
                                                        static_cast<int>(size), GDK_INTERP_HYPER);
  if (scaled == nullptr) {
    std::fprintf(stderr, "vellumo-icon-scale: out of memory\n");
    return 1;
  }
  if (!gdk_pixbuf_save(scaled, argv[3], "png", &error, nullptr))
    return failed(argv[3], error);
  return 0;
}
