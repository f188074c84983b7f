// What a page asks of the client besides navigating, under a window manager, driven as a user
// would and observed from outside: the toolkit's dialogs that come up (as windows on the display),
// what the service receives, what the page reports and what lands on disk.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "harness/process_stats.h"
#include "upload.h"
#include "window_state.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

class PageRequestsTest : public ClientTest {
 protected:
  void configure_session(SessionOptions& options) override { options.window_manager = true; }

  void open_feature(demo::Block block, demo::Colour band, std::string_view path) {
    ASSERT_NO_FATAL_FAILURE(launch_client({kOneWebProcess}));
    ASSERT_NO_FATAL_FAILURE(
        click_block(demo::colours::kDashboard, demo::dashboard_page::kFeatures));
    ASSERT_TRUE(wait_for_page(demo::colours::kFeatures, "features"));
    ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kFeatures, block));
    ASSERT_TRUE(service_saw("GET", std::string(path)));
    ASSERT_TRUE(wait_for_page(band, "feature"));
  }

  // A window of the client's that the window manager shows besides the main window (a dialog):
  // menus and tooltips are windows of the client too, but the manager does not manage them.
  std::optional<WindowId> wait_for_dialog(std::chrono::milliseconds timeout = 15s) {
    std::optional<WindowId> found;
    poll_until(
        [&] {
          auto ids = windows_of_class(*session_, application_id());
          for (WindowId id : ids ? *ids : std::vector<WindowId>{}) {
            auto minimized = is_minimized(*session_, id);
            if (id != window_ && minimized && !*minimized)
              found = id;
          }
          return found.has_value();
        },
        timeout, 100ms);
    return found;
  }

  void keys(const std::vector<std::string>& names) {
    for (const auto& key : names) {
      auto pressed = session_->run({"xdotool", "key", "--clearmodifiers", key});
      ASSERT_TRUE(pressed && pressed->status.exited_with(0)) << key;
      std::this_thread::sleep_for(150ms);
    }
  }

  void type(const std::string& text) {
    auto typed = session_->run({"xdotool", "type", "--delay", "20", text});
    ASSERT_TRUE(typed && typed->status.exited_with(0));
  }

  // In the print dialog that has the keyboard: chooses the printer "Print to File" and the file
  // `pdf`, and prints.
  void print_to_file(WindowId dialog) {
    // The printer list is the first thing in the dialog; nothing is chosen in it at first, and
    // without a chosen printer the dialog does not print. A user clicks the one line.
    auto clicked = click(*session_, dialog, 80, 90);
    ASSERT_TRUE(clicked) << clicked.error().message;
    std::this_thread::sleep_for(1s);
    (void)capture_screen(*session_, "print-chosen");
    // "Print to File" writes to ~/output.pdf unless another name is chosen; the button "Print"
    // at the dialog's lower right corner.
    auto at = window_geometry(*session_, dialog);
    ASSERT_TRUE(at) << at.error().message;
    auto printed = click(*session_, dialog, at->width - 45, at->height - 33);
    ASSERT_TRUE(printed) << printed.error().message;
    std::this_thread::sleep_for(1s);
    (void)capture_screen(*session_, "print-sent");
  }

  void focus(WindowId window) {
    ASSERT_TRUE(session_->run({"xdotool", "windowactivate", "--sync", std::to_string(window)}));
    std::this_thread::sleep_for(300ms);
  }
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// window.print() brings up the toolkit's print dialog; "Print to File" writes the page as PDF to
// the name typed into the dialog.
TEST_F(PageRequestsTest, PrintingToAFileWritesThePageAsPdf) {
  ASSERT_NO_FATAL_FAILURE(
      open_feature(demo::features_page::kPrint, demo::colours::kPrint, demo::paths::kPrint));
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kPrint, demo::print_page::kPrint));
  auto dialog = wait_for_dialog();
  ASSERT_TRUE(dialog) << "no print dialog came up";
  // The client's own dialog, not the one the engine shows when left to itself ("Print").
  auto title = window_title(*session_, *dialog);
  ASSERT_TRUE(title) << title.error().message;
  EXPECT_EQ(*title, "Drucken");
  ASSERT_NO_FATAL_FAILURE(focus(*dialog));
  (void)capture_screen(*session_, "print-dialog");

  const std::filesystem::path pdf = session_->home() / "output.pdf";
  ASSERT_NO_FATAL_FAILURE(print_to_file(*dialog));
  ASSERT_TRUE(poll_until(
      [&] { return std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0; }, 30s,
      200ms))
      << "no PDF at " << pdf;
  // The engine writes the file while printing: wait for the whole of it.
  ASSERT_TRUE(
      poll_until([&] { return read_file(pdf).find("%%EOF") != std::string::npos; }, 30s, 200ms));
  auto text = session_->run({"pdftotext", pdf.string(), "-"});
  ASSERT_TRUE(text) << text.error().message;
  ASSERT_TRUE(text->status.exited_with(0)) << text->err;
  EXPECT_NE(text->out.find(std::string(demo::print_page::kText)), std::string::npos) << text->out;
}

// Ctrl+P reaches the page first: in the field that keeps it (preventDefault) no dialog comes up,
// elsewhere on the page the print dialog does.
TEST_F(PageRequestsTest, CtrlPOpensThePrintDialogUnlessThePageKeepsIt) {
  ASSERT_NO_FATAL_FAILURE(
      open_feature(demo::features_page::kPrint, demo::colours::kPrint, demo::paths::kPrint));
  const std::string kind(demo::report_kinds::kPrinting);
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kPrint, demo::print_page::kKeepingField));
  ASSERT_NO_FATAL_FAILURE(keys({"ctrl+p"}));
  std::size_t next = 0;
  auto seen = wait_for_report(kind, 0, &next);
  ASSERT_TRUE(seen) << "the page did not see the key";
  EXPECT_EQ(*seen, "ctrl+p");
  EXPECT_FALSE(wait_for_dialog(3s)) << "a dialog came up for a key the page kept";

  // Below the blocks, on the page itself: the page sees the key and leaves it.
  auto top = wait_for_page(demo::colours::kPrint, "before-key");
  ASSERT_TRUE(top);
  ASSERT_TRUE(click(*session_, window_, 600, *top + 400));
  ASSERT_NO_FATAL_FAILURE(keys({"ctrl+p"}));
  auto again = wait_for_report(kind, next, nullptr);
  ASSERT_TRUE(again) << "the page did not see the key";
  EXPECT_EQ(*again, "ctrl+p");
  EXPECT_TRUE(wait_for_dialog()) << "no print dialog for a key the page left alone";
}

// The one web content process of the client once it is another than `gone` (none: any).
std::optional<pid_t> next_web_process(pid_t client, std::optional<pid_t> gone) {
  std::optional<pid_t> found;
  poll_until(
      [&] {
        auto all = web_content_processes(client);
        if (all.size() == 1 && all.front() != gone)
          found = all.front();
        return found.has_value();
      },
      kPageTimeout, 50ms);
  return found;
}

constexpr const char* kNoPageToPrint =
    "Vellumo could not print the page: the page's web content process has ended\n";

// Once its web content process has ended for good (the fourth time within 30 s), the window has
// no page: Ctrl+P shows no dialog and the client keeps running. The engine's print call on such a
// view ended the whole client.
TEST_F(PageRequestsTest, CtrlPOnAWindowWhosePageHasEndedShowsNothing) {
  ASSERT_NO_FATAL_FAILURE(launch_client({kOneWebProcess}));
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  auto web = next_web_process(client_->pid(), std::nullopt);
  ASSERT_TRUE(web) << "no web content process";
  for (int end = 1; end <= 4; ++end) {
    SCOPED_TRACE("end " + std::to_string(end));
    // A web content process killed before it has told the UI process its PID takes the UI process
    // down with it (the engine's own fault), so each one is given the time to start.
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(::kill(*web, SIGKILL), 0);
    ASSERT_TRUE(poll_until([&] { return gone_or_zombie(*web); }, 5s));
    if (end < 4) {
      web = next_web_process(client_->pid(), web);
      ASSERT_TRUE(web) << "the offline page was not loaded again";
    }
  }
  ASSERT_TRUE(poll_until(
      [&] { return client_stderr().find("stopped reloading") != std::string::npos; }, 10s, 100ms))
      << client_stderr();
  ASSERT_TRUE(click(*session_, window_, 300, 300));
  ASSERT_NO_FATAL_FAILURE(keys({"ctrl+p"}));
  EXPECT_FALSE(wait_for_dialog(3s)) << "a print dialog came up for a window without a page";
  EXPECT_TRUE(client_->running()) << "the client ended";
  EXPECT_EQ(client_stderr().find("could not print"), std::string::npos) << client_stderr();
}

// A web content process that ends while the print dialog shows takes the page with it: the dialog
// closes without printing, one line says so, and the client keeps running; the offline page that
// replaces the page can be printed again.
TEST_F(PageRequestsTest, PageEndingWhileThePrintDialogShowsClosesTheDialog) {
  ASSERT_NO_FATAL_FAILURE(
      open_feature(demo::features_page::kPrint, demo::colours::kPrint, demo::paths::kPrint));
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kPrint, demo::print_page::kPrint));
  auto dialog = wait_for_dialog();
  ASSERT_TRUE(dialog) << "no print dialog came up";
  auto web = next_web_process(client_->pid(), std::nullopt);
  ASSERT_TRUE(web) << "no web content process";
  ASSERT_EQ(::kill(*web, SIGKILL), 0);
  ASSERT_TRUE(poll_until(
      [&] {
        auto ids = windows_of_class(*session_, application_id());
        if (!ids)
          return false;
        for (WindowId id : *ids) {
          if (id == *dialog)
            return false;
        }
        return true;
      },
      10s, 100ms))
      << "the print dialog stayed open";
  // The toolkit's print dialog writes lines of its own (printers it cannot look for): only the
  // client's own line is counted.
  auto lines_of_ours = [&] {
    const std::string all = client_stderr();
    std::size_t n = 0;
    for (auto at = all.find(kNoPageToPrint); at != std::string::npos;
         at = all.find(kNoPageToPrint, at + 1))
      ++n;
    return n;
  };
  EXPECT_TRUE(poll_until([&] { return lines_of_ours() == 1; }, 5s, 100ms)) << client_stderr();
  EXPECT_FALSE(std::filesystem::exists(session_->home() / "output.pdf"));
  ASSERT_TRUE(next_web_process(client_->pid(), web)) << "the offline page was not loaded";
  EXPECT_TRUE(client_->running()) << "the client ended";

  // The offline page has a live process of its own: Ctrl+P prints it.
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(click(*session_, window_, 300, 500));
  ASSERT_NO_FATAL_FAILURE(keys({"ctrl+p"}));
  EXPECT_TRUE(wait_for_dialog()) << "no print dialog over the offline page";
}

// Each file field opens the toolkit's file chooser; a file chosen by its path in each, and the form
// sent: the service receives both files, byte for byte, under their names.
TEST_F(PageRequestsTest, TwoFilesChosenInTheFileChooserArriveByteForByte) {
  const std::filesystem::path folder = session_->home() / "Hochladen";
  std::filesystem::create_directories(folder);
  std::string binary;
  for (int i = 0; i < 70000; ++i)
    binary += static_cast<char>((i * 7919) % 256);
  binary += std::string("\0\r\n--\r\n", 8);
  const std::string text = "Rechnung f\xC3\xBCr M\xC3\xA4rz\r\nZeile 2\n";
  struct Chosen {
    demo::Block field;
    std::string_view name;
    std::filesystem::path path;
    std::string bytes;
  };
  const std::vector<Chosen> files = {
      {demo::upload_page::kFirst, demo::upload_page::kFirstField, folder / "erste.bin", binary},
      {demo::upload_page::kSecond, demo::upload_page::kSecondField, folder / "zweite Datei.txt",
       text},
  };
  for (const Chosen& f : files) {
    std::ofstream(f.path, std::ios::binary) << f.bytes;
  }
  ASSERT_NO_FATAL_FAILURE(
      open_feature(demo::features_page::kUpload, demo::colours::kUpload, demo::paths::kUpload));
  for (const Chosen& f : files) {
    SCOPED_TRACE(f.path.string());
    ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kUpload, f.field));
    auto chooser = wait_for_dialog();
    ASSERT_TRUE(chooser) << "no file chooser came up";
    ASSERT_NO_FATAL_FAILURE(focus(*chooser));
    ASSERT_NO_FATAL_FAILURE(keys({"ctrl+l"}));
    ASSERT_NO_FATAL_FAILURE(type(f.path.string()));
    (void)capture_screen(*session_, "file-chooser");
    ASSERT_NO_FATAL_FAILURE(keys({"Return"}));
    ASSERT_TRUE(poll_until(
        [&] {
          auto minimized = is_minimized(*session_, *chooser);
          return !minimized || *minimized;
        },
        10s, 100ms))
        << "the file chooser stayed open";
  }
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kUpload, demo::upload_page::kSubmit));
  ASSERT_TRUE(service_saw("POST", std::string(demo::paths::kUpload)));
  std::optional<std::vector<demo::UploadPart>> parts;
  for (const auto& request : service_->requests()) {
    if (request.method == "POST" && request.path == demo::paths::kUpload) {
      auto type = request.headers.find("content-type");
      ASSERT_NE(type, request.headers.end());
      parts = demo::parse_upload(type->second, request.body);
    }
  }
  ASSERT_TRUE(parts) << "the service could not read the upload";
  ASSERT_EQ(parts->size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ((*parts)[i].field, files[i].name);
    EXPECT_EQ((*parts)[i].filename, files[i].path.filename().string());
    EXPECT_TRUE((*parts)[i].data == files[i].bytes)
        << (*parts)[i].filename << ": " << (*parts)[i].data.size() << " bytes arrived of "
        << files[i].bytes.size();
  }
  EXPECT_TRUE(wait_for_page(demo::colours::kUploaded, "uploaded"));
}

// A page's element asks for full screen: the window covers the screen, without the menu bar
// above the page, and Esc brings it back.
TEST_F(PageRequestsTest, APageGoesFullScreenAndEscLeaves) {
  ASSERT_NO_FATAL_FAILURE(open_feature(demo::features_page::kFullscreen, demo::colours::kFullscreen,
                                       demo::paths::kFullscreen));
  auto before = window_geometry(*session_, window_);
  ASSERT_TRUE(before) << before.error().message;
  const std::string kind(demo::report_kinds::kFullscreen);
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kFullscreen, demo::fullscreen_page::kEnter));
  std::size_t next = 0;
  auto entered = wait_for_report(kind, 0, &next);
  ASSERT_TRUE(entered) << "the page never reported";
  ASSERT_EQ(*entered, "entered");
  const bool covers = poll_until(
      [&] {
        auto at = window_geometry(*session_, window_);
        return at && at->x == 0 && at->y == 0 && at->width == 1600 && at->height == 1200;
      },
      10s, 100ms);
  ASSERT_TRUE(covers) << "the window does not cover the screen";
  // The page's band starts at the top of the screen: nothing of the window is above the page.
  EXPECT_TRUE(poll_until(
      [&] {
        auto full = capture_screen(*session_, "fullscreen");
        return full && band_top(*full, to_rgb(demo::colours::kFullscreen)) == 0;
      },
      5s, 200ms))
      << "the page does not start at the top of the screen";

  ASSERT_NO_FATAL_FAILURE(keys({"Escape"}));
  auto left = wait_for_report(kind, next, nullptr);
  ASSERT_TRUE(left) << "the page never reported leaving";
  EXPECT_EQ(*left, "left");
  EXPECT_TRUE(poll_until(
      [&] {
        auto at = window_geometry(*session_, window_);
        return at && at->width == before->width && at->height == before->height;
      },
      10s, 100ms))
      << "the window did not come back to its size";
}

// Files dragged from another program (as from a file manager) onto the page's drop zone reach the
// page's drop handler, and the page stays: the client neither takes the drop nor lets the view go
// to the files. WebKitGTK 2.50 hands the page the files' addresses only (a URI list), no files.
TEST_F(PageRequestsTest, FilesDroppedFromTheDesktopReachThePageWhichStays) {
  const std::filesystem::path a = session_->home() / "brief.txt";
  const std::filesystem::path b = session_->home() / "foto.bin";
  std::ofstream(a) << "Sehr geehrte Damen und Herren";
  std::ofstream(b, std::ios::binary) << std::string(1234, 'x');
  ASSERT_NO_FATAL_FAILURE(
      open_feature(demo::features_page::kDrop, demo::colours::kDrop, demo::paths::kDrop));
  auto source = session_->launch("drag-source", {VELLUMO_E2E_DRAG_SOURCE, a.string(), b.string()});
  ASSERT_TRUE(source) << source.error().message;
  auto source_window = wait_for_window(*session_, "drag-source", 15s);
  ASSERT_TRUE(source_window) << source_window.error().message;
  // Beside the client's window, below its page's drop zone.
  ASSERT_TRUE(move_window(*session_, *source_window, 900, 900));
  std::this_thread::sleep_for(1s);
  auto from = window_geometry(*session_, *source_window);
  auto to = window_geometry(*session_, window_);
  auto top = wait_for_page(demo::colours::kDrop, "before-drop");
  ASSERT_TRUE(from && to && top);
  const int fx = from->x + from->width / 2, fy = from->y + from->height / 2;
  const int tx = to->x + demo::drop_page::kZone.center_x();
  const int ty = to->y + *top + demo::drop_page::kZone.center_y();
  auto run = [&](std::vector<std::string> argv) {
    auto r = session_->run(argv);
    ASSERT_TRUE(r && r->status.exited_with(0)) << argv[1];
    std::this_thread::sleep_for(100ms);
  };
  ASSERT_NO_FATAL_FAILURE(run({"xdotool", "mousemove", std::to_string(fx), std::to_string(fy)}));
  ASSERT_NO_FATAL_FAILURE(run({"xdotool", "mousedown", "1"}));
  for (int step = 1; step <= 20; ++step) {
    ASSERT_NO_FATAL_FAILURE(run({"xdotool", "mousemove", std::to_string(fx + (tx - fx) * step / 20),
                                 std::to_string(fy + (ty - fy) * step / 20)}));
  }
  (void)capture_screen(*session_, "dragging");
  ASSERT_NO_FATAL_FAILURE(run({"xdotool", "mouseup", "1"}));
  auto dropped = wait_for_report(std::string(demo::report_kinds::kDropped), 0, nullptr);
  ASSERT_TRUE(dropped) << "the page saw no drop";
  EXPECT_NE(dropped->find("text/uri-list"), std::string::npos) << *dropped;
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(wait_for_page(demo::colours::kDrop, "after-drop", 2s)) << "the page went away";
}

// The menu of a right click on a link, its entries chosen with the pointer: for a link the engine
// offers "Open Link", "Open Link in New Window", "Download Linked File", "Copy Link Location".
class PageMenuTest : public PageRequestsTest {
 protected:
  void choose_on(demo::Block link, int entry) {
    auto top = wait_for_page(demo::colours::kContextMenu, "before-menu");
    ASSERT_TRUE(top) << top.error().message;
    const int x = link.center_x();
    const int y = *top + link.center_y();
    auto opened = click(*session_, window_, x, y, 3);
    ASSERT_TRUE(opened) << opened.error().message;
    std::this_thread::sleep_for(700ms);
    (void)capture_screen(*session_, "page-menu");
    // The menu opens at the pointer, its entries about 30 pixels apart in GTK 4's menus and 25 in
    // GTK 3's.
    const bool gtk3 = std::string_view(VELLUMO_E2E_TOOLKIT) == "gtk3";
    const int first = gtk3 ? 18 : 21;
    const int apart = gtk3 ? 25 : 30;
    auto chosen = click(*session_, window_, x + 60, y + first + apart * entry);
    ASSERT_TRUE(chosen) << chosen.error().message;
  }
};

TEST_F(PageMenuTest, OpenInNewWindowOpensAnAttachmentWindow) {
  ASSERT_NO_FATAL_FAILURE(open_feature(demo::features_page::kContextMenu,
                                       demo::colours::kContextMenu, demo::paths::kContextMenu));
  ASSERT_NO_FATAL_FAILURE(choose_on(demo::context_menu_page::kServiceLink, 1));
  EXPECT_TRUE(wait_for_dialog()) << "no second window";
  EXPECT_TRUE(service_saw("GET", std::string(demo::paths::kInAppTicket)));
}

// "Download Linked File" on a file of another site is refused as any download of another site is;
// the same entry on the service's own file saves it.
TEST_F(PageMenuTest, DownloadLinkedFileFollowsTheDownloadRules) {
  ASSERT_NO_FATAL_FAILURE(open_feature(demo::features_page::kContextMenu,
                                       demo::colours::kContextMenu, demo::paths::kContextMenu));
  ASSERT_NO_FATAL_FAILURE(choose_on(demo::context_menu_page::kOtherSiteFile, 2));
  // The entry did ask the other site for the file.
  const std::string other_host =
      demo::other_site_origin(service_->origin()).substr(std::string("http://").size());
  ASSERT_TRUE(poll_until(
      [&] {
        for (const auto& r : service_->requests()) {
          auto host = r.headers.find("host");
          if (r.path == demo::paths::kNotesTxt && host != r.headers.end() &&
              host->second == other_host)
            return true;
        }
        return false;
      },
      10s, 100ms))
      << "the other site was never asked for the file";
  std::this_thread::sleep_for(1s);
  ASSERT_NO_FATAL_FAILURE(choose_on(demo::context_menu_page::kFileLink, 2));
  const auto saved = session_->downloads() / "notes.txt";
  ASSERT_TRUE(poll_until([&] { return std::filesystem::exists(saved); }, 20s, 100ms))
      << "the service's own file was not saved";
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(session_->downloads())) {
    if (e.path().filename().string().front() != '.')
      names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"notes.txt"});
}

}  // namespace
}  // namespace vellumo::e2e
