#pragma once
// The sign-in tracking of the main window and the signed-out reset's record. The transitions are
// plain functions on the record; the caller holds the record's lock around each one and never
// waits for the event loop inside it. Any thread.

#include <cstdint>
#include <optional>
#include <utility>

#include "core/url/url.h"

namespace vellumo::session {

using Size = std::pair<std::uint32_t, std::uint32_t>;    // physical pixels
using Position = std::pair<std::int32_t, std::int32_t>;  // physical pixels

struct MainSession {
  // These three are stored together and taken together; size and position mean nothing while
  // reopen_url is absent.
  std::optional<url::Url> reopen_url;
  std::optional<Size> saved_size;
  std::optional<Position> saved_position;
  bool signed_in = false;
  bool reset_pending = false;
};

enum class PageClass { Dashboard, SignIn, Other };

// By path alone, byte for byte, for service pages only: anything not in the app is Other.
PageClass classify_page(const url::Url& page, const url::Url& service);

// The main window finished a dashboard page.
void note_signed_in(MainSession& s);

// The main window finished the sign-in page: true when this decides a reset (signed in, and no
// reset already under way).
bool decide_reset(MainSession& s);

// The reset's sign-in page was left before the worker looked: the reset ends, nothing closes.
void abandon_reset(MainSession& s);

// The worker's record of where the main window is to come back, stored before it is destroyed.
void record_reopen(MainSession& s, url::Url url, std::optional<Size> size,
                   std::optional<Position> position);

// The destroy request of the reset failed. True when the record still held the reset's URL, so
// this releases the reset; false when the main window's destruction already took it over (the
// window went away by another road after the recording), and the rebuild now owns the reset.
bool release_failed_reset(MainSession& s);

struct Reopen {
  url::Url url;
  std::optional<Size> size;
  std::optional<Position> position;
};

// The main window is gone: it no longer counts as signed in, and a recorded reset is taken for the
// rebuild (reset_pending stays set until the rebuild has ended).
std::optional<Reopen> take_reopen(MainSession& s);

// The rebuild called the factory, successfully or not.
void end_reopen(MainSession& s);

}  // namespace vellumo::session
