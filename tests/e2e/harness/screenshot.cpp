/*
 * Takes screenshots with the session's `import` tool, loads the saved PNG through gdk-pixbuf into
 * an Image of packed 3-byte pixels, and answers colour questions on it. fraction_near and
 * colour_box share the region clipping and the per-channel tolerance test, so a region reaching
 * past an edge is cut before any pixel is read; dominant_colour always covers the whole image.
 */
#include "screenshot.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <charconv>
#include <cstdio>
#include <map>

#include "glib_owners/owners.h"

namespace vellumo::e2e {
namespace {

Result<Image> capture(const Session& session, const std::string& source, const std::string& name) {
  // The PNG stays in the artefact folder after it is loaded, so a failing test leaves the picture
  // behind.
  const auto file = session.artifacts() / (name + ".png");
  // import reads the X server's framebuffer; there is no compositor under Xvfb, so what it sees is
  // what a user would.
  auto result =
      session.run({"import", "-window", source, "png:" + file.string()}, std::chrono::seconds(20));
  // A tool that could not run or did not finish is reported apart from one that ran and exited
  // non-zero, whose standard error is included.
  if (!result) {
    return fail(result.error());
  }
  if (!result->status.exited_with(0)) {
    return fail("import -window " + source + ": " + describe(result->status) + ": " + result->err);
  }
  return load_png(file);
}

}  // namespace

Result<Rgb> parse_rgb(const std::string& text) {
  std::string_view hex(text);
  if (!hex.empty() && hex.front() == '#') {
    hex.remove_prefix(1);
  }
  unsigned value = 0;
  // The size check demands exactly six digits and the end check rejects trailing characters, so
  // "#fff" and "ff8000x" both fail. "#ff8000" gives 0xff8000, which the shifts below split into
  // 255, 128 and 0.
  auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  if (hex.size() != 6 || ec != std::errc() || end != hex.data() + hex.size()) {
    return fail("not a colour: \"" + text + "\"");
  }
  return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value)};
}

std::string to_hex(Rgb colour) {
  // Eight bytes hold '#', six digits and the terminator.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", colour.r, colour.g, colour.b);
  return buffer;
}

Rgb Image::at(int x, int y) const {
  // Pixels are row-major at 3 bytes each: with width 100, pixel (2, 1) starts at (1 * 100 + 2) * 3
  // = 306. x and y must lie inside the image, as nothing here checks them.
  const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)) *
                 3;
  return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
}

namespace {

// `region` (default: the whole image) cut to the image; empty when nothing of it lies inside.
Rect clipped(const Image& image, std::optional<Rect> region) {
  Rect r = region.value_or(Rect{0, 0, image.width, image.height});
  // Example: region {-10, 5, 30, 20} on a 100x50 image becomes {0, 5, 20, 20}; a region wholly
  // outside gets zero width or height through max(0, ...).
  const int x0 = std::max(0, r.x);
  const int y0 = std::max(0, r.y);
  const int x1 = std::min(image.width, r.x + r.width);
  const int y1 = std::min(image.height, r.y + r.height);
  return Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool is_near(Rgb p, Rgb colour, int tolerance) {
  // The uint8 operands are promoted to int before subtracting, so 250 against 255 gives 5 rather
  // than a wrapped value, which passes a tolerance of 8.
  auto near = [tolerance](std::uint8_t a, std::uint8_t b) { return std::abs(a - b) <= tolerance; };
  return near(p.r, colour.r) && near(p.g, colour.g) && near(p.b, colour.b);
}

}  // namespace

double fraction_near(const Image& image, Rgb colour, int tolerance, std::optional<Rect> region) {
  const Rect r = clipped(image, region);
  // An empty clipped area returns 0 instead of dividing by zero.
  if (r.width == 0 || r.height == 0) {
    return 0.0;
  }
  std::size_t hits = 0;
  for (int y = r.y; y < r.y + r.height; ++y) {
    for (int x = r.x; x < r.x + r.width; ++x) {
      if (is_near(image.at(x, y), colour, tolerance)) {
        ++hits;
      }
    }
  }
  return static_cast<double>(hits) / (static_cast<double>(r.width) * r.height);
}

std::optional<Rect> colour_box(const Image& image, Rgb colour, int min_pixels, int tolerance,
                               std::optional<Rect> region) {
  const Rect r = clipped(image, region);
  // The start values lie past the opposite edges, so the first hit sets all four bounds.
  int left = image.width, top = image.height, right = -1, bottom = -1, count = 0;
  for (int y = r.y; y < r.y + r.height; ++y) {
    for (int x = r.x; x < r.x + r.width; ++x) {
      if (is_near(image.at(x, y), colour, tolerance)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        ++count;
      }
    }
  }
  if (count < min_pixels) {
    return std::nullopt;
  }
  // Bounds are inclusive: hits spanning x 10..19 and y 5..7 give {10, 5, 10, 3}.
  return Rect{left, top, right - left + 1, bottom - top + 1};
}

Rgb dominant_colour(const Image& image) {
  std::map<std::uint32_t, std::size_t> counts;
  // Each pixel is packed into a 24-bit key, so the map holds one count per distinct colour.
  for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    ++counts[(std::uint32_t{image.rgb[i]} << 16) | (std::uint32_t{image.rgb[i + 1]} << 8) |
             image.rgb[i + 2]];
  }
  std::uint32_t best = 0;
  std::size_t best_count = 0;
  // The map runs in ascending key order and only a strictly larger count replaces the best, so
  // ties go to the numerically smallest colour and an empty image gives black.
  for (const auto& [value, count] : counts) {
    if (count > best_count) {
      best = value;
      best_count = count;
    }
  }
  return Rgb{static_cast<std::uint8_t>(best >> 16), static_cast<std::uint8_t>(best >> 8),
             static_cast<std::uint8_t>(best)};
}

Result<Image> load_png(const std::filesystem::path& file) {
  GError* raw_error = nullptr;
  auto pixbuf =
      glib::GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_file(file.c_str(), &raw_error));
  glib::ErrorPtr error(raw_error);
  // The GError's message is used when the loader set one.
  if (!pixbuf) {
    return fail("cannot load " + file.string() + ": " + (error ? error->message : "unknown"));
  }
  // Only 8-bit RGB is accepted, since the copy below reads one byte per channel.
  if (gdk_pixbuf_get_colorspace(pixbuf.get()) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8) {
    return fail(file.string() + ": not 8-bit RGB");
  }
  Image image;
  image.width = gdk_pixbuf_get_width(pixbuf.get());
  image.height = gdk_pixbuf_get_height(pixbuf.get());
  const int channels = gdk_pixbuf_get_n_channels(pixbuf.get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  image.rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    // Rows are addressed by the row stride, which may exceed width times channels; with 4 channels
    // the alpha byte is skipped, leaving tightly packed RGB.
    const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < image.width; ++x) {
      const guint8* p = row + static_cast<std::ptrdiff_t>(x) * channels;
      image.rgb.insert(image.rgb.end(), {p[0], p[1], p[2]});
    }
  }
  return image;
}

Result<Image> capture_window(const Session& session, WindowId window, const std::string& name) {
  // The window id is handed to import as a decimal number.
  return capture(session, std::to_string(window), name);
}

Result<Image> capture_screen(const Session& session, const std::string& name) {
  // "root" makes import capture the root window, which is the whole screen.
  return capture(session, "root", name);
}

}  // namespace vellumo::e2e
