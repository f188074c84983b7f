#include "shell/gtk/window/zoom_level.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/browser/zoom_steps.h"
#include "core/files/base_dirs.h"
#include "core/files/owner_only.h"
#include "core/files/paths.h"
#include "glib_owners/owners.h"

namespace vellumo::shell::gtk {
namespace {

// A level is a short number; a file longer than this is not one this program wrote.
constexpr std::size_t kMaxFileBytes = 64;

}  // namespace

// The state of the background writes, shared with the write under way, which may end after the
// level's owner has gone. One write at a time: two could finish in either order and leave the
// older level behind.
struct ZoomLevel::Writer {
  std::string file;
  bool busy = false;
  std::optional<std::string> pending;  // text to write once the write under way has ended

  static void start(const std::shared_ptr<Writer>& self, std::string text) {
    if (self->busy) {
      self->pending = std::move(text);
      return;
    }
    self->busy = true;
    auto file = glib::GObjectPtr<GFile>::adopt(g_file_new_for_path(self->file.c_str()));
    // The write takes a reference of its own.
    g_autoptr(GBytes) bytes = g_bytes_new(text.data(), text.size());
    g_file_replace_contents_bytes_async(file.get(), bytes, nullptr, FALSE,
                                        G_FILE_CREATE_REPLACE_DESTINATION, nullptr, written,
                                        new std::shared_ptr<Writer>(self));
  }

  static void written(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<Writer>> self(static_cast<std::shared_ptr<Writer>*>(data));
    g_autoptr(GError) error = nullptr;
    // A level that could not be kept is only lost at the end of the run; the run goes on.
    (void)g_file_replace_contents_finish(G_FILE(source), result, nullptr, &error);
    (*self)->busy = false;
    if (auto next = std::exchange((*self)->pending, std::nullopt))
      start(*self, std::move(*next));
  }
};

ZoomLevel::ZoomLevel(std::optional<std::string> file) : level_(browser::kDefaultZoom) {
  if (!file)
    return;
  writer_ = std::make_shared<Writer>();
  writer_->file = std::move(*file);
  // A few bytes, read once before the first window; not blocking, so that a FIFO under the name
  // cannot hold the start.
  Result<files::UniqueFd> fd = files::open_regular_at(AT_FDCWD, writer_->file, O_RDONLY);
  if (!fd)
    return;
  std::array<char, kMaxFileBytes> buffer{};
  ssize_t n = 0;
  do {
    n = ::read(fd->get(), buffer.data(), buffer.size());
  } while (n < 0 && errno == EINTR);
  if (n <= 0 || static_cast<std::size_t>(n) == buffer.size())
    return;  // empty, unreadable, or longer than any level this program writes
  if (auto kept = browser::zoom_from_file_text(std::string_view(buffer.data(), std::size_t(n))))
    level_ = *kept;
}

ZoomLevel::~ZoomLevel() = default;

void ZoomLevel::set(double level) {
  if (level == level_)
    return;
  level_ = level;
  if (writer_)
    Writer::start(writer_, browser::zoom_file_text(level_));
}

std::optional<std::string> zoom_level_file(const std::string& identifier) {
  Result<files::ApplicationFolders> folders =
      files::application_folders(files::read_base_dir_sources(), identifier);
  if (!folders)
    return std::nullopt;
  return files::join(folders->data, "zoom-level");
}

}  // namespace vellumo::shell::gtk
