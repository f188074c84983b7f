// The menu bar of the real client under a window manager, driven with the keyboard as a user
// would and observed from outside: what the application exports on the bus, what the screen
// shows, what the service and the default browser receive, what the page reports.

#include <chrono>
#include <iostream>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "harness/deadline.h"
#include "window_state.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

const std::string kDashboardPath(demo::paths::kDashboard);

// The submenus and entries by position, as a keyboard user counts them.
enum Submenu { kApplication = 0, kNavigation = 1, kEdit = 2, kWindow = 3 };

class MenuTest : public ClientTest {
 protected:
  void configure_session(SessionOptions& options) override { options.window_manager = true; }

  std::string dashboard_url() const { return service_->origin() + kDashboardPath; }

  // Opens submenu `submenu` from the keyboard (F10 opens the first, Right moves on) and waits
  // until its menu covers the page below the menu bar; `band` is the page's colour. GTK shows a
  // menu only once it holds the keyboard and pointer, which the window manager may still hold for
  // a moment after activating the window: then the menu bar is selected and no menu opens, and
  // the attempt is made again, as a user would.
  void open_menu(int submenu, demo::Colour band) {
    auto top = wait_for_page(band, "before-menu");
    ASSERT_TRUE(top) << top.error().message;
    auto at = window_geometry(*session_, window_);
    ASSERT_TRUE(at) << at.error().message;
    ASSERT_TRUE(session_->run({"xdotool", "windowactivate", "--sync", std::to_string(window_)}));
    std::vector<std::string> keys = {"F10"};
    for (int i = 0; i < submenu; ++i)
      keys.push_back("Right");
    // The menu is a window of its own above the client's: only the screen shows both. Every menu
    // opens below the menu bar at its label, somewhere in the first 500 pixels of the window.
    const Rect below{at->x, at->y + *top + 20, 500, 20};
    bool open = false;
    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
      if (attempt > 0) {
        ASSERT_TRUE(session_->run({"xdotool", "key", "Escape", "Escape"}));
      }
      std::this_thread::sleep_for(200ms);
      for (const auto& key : keys) {
        auto pressed = session_->run({"xdotool", "key", key});
        ASSERT_TRUE(pressed && pressed->status.exited_with(0));
        std::this_thread::sleep_for(150ms);
      }
      open = poll_until(
          [&] {
            auto image = capture_screen(*session_, "menu-open");
            return image && fraction_near(*image, to_rgb(band), 6, below) < 0.9;
          },
          4s, 100ms);
    }
    ASSERT_TRUE(open) << "the menu did not open";
  }

  // Chooses entry `entry` (from 0, separators not counted) of an open menu. GTK 4 opens a menu
  // from the keyboard with its first entry selected, GTK 3 with none: Down selects the first.
  void choose(int entry) {
    const int downs = entry + (std::string_view(VELLUMO_E2E_TOOLKIT) == "gtk3" ? 1 : 0);
    for (int i = 0; i < downs; ++i)
      ASSERT_TRUE(session_->run({"xdotool", "key", "Down"}));
    ASSERT_TRUE(session_->run({"xdotool", "key", "Return"}));
  }

  void use_menu(int submenu, int entry, demo::Colour band) {
    ASSERT_NO_FATAL_FAILURE(open_menu(submenu, band));
    ASSERT_NO_FATAL_FAILURE(choose(entry));
  }

  // Opens the about dialog through the menu: another window of the program, in which its key
  // equivalents work as in any other.
  WindowId open_about() {
    use_menu(kApplication, 0, demo::colours::kDashboard);
    std::optional<WindowId> about;
    poll_until(
        [&] {
          auto ids = windows_of_class(*session_, application_id());
          for (WindowId id : ids ? *ids : std::vector<WindowId>{}) {
            // Managed windows only: the menus are windows of the client too, but have no WM_STATE.
            if (id != window_ && is_minimized(*session_, id))
              about = id;
          }
          return about.has_value();
        },
        10s, 100ms);
    EXPECT_TRUE(about) << "no about dialog";
    return about.value_or(0);
  }

  bool main_window_is_active_and_normal() {
    auto minimized = is_minimized(*session_, window_);
    return minimized && !*minimized && active_window(*session_) == window_;
  }

  void go_to_editing_page() {
    ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kDashboard, demo::dashboard_page::kLinks));
    ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kLinks, demo::links_page::kNavigations));
    ASSERT_NO_FATAL_FAILURE(
        click_block(demo::colours::kNavigations, demo::navigations_page::kEditing));
    ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kEditing)));
    ASSERT_TRUE(wait_for_page(demo::colours::kEditing, "editing"));
  }
};

// The labels as the application exports its menu on the session bus, in order, and the
// application submenu split by its one separator into two sections.
TEST_F(MenuTest, TheMenuBarHasTheGermanLabels) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  std::vector<std::string> groups;
  for (int i = 0; i <= 12; ++i)
    groups.push_back(std::to_string(i));
  auto exported = session_->run({"gdbus", "call", "--session", "--dest", "de.vellumo.Vellumo",
                                 "--object-path", "/de/vellumo/Vellumo/menus/menubar", "--method",
                                 "org.gtk.Menus.Start", "[0,1,2,3,4,5,6,7,8,9,10,11,12]"});
  ASSERT_TRUE(exported) << exported.error().message;
  ASSERT_TRUE(exported->status.exited_with(0)) << exported->err;
  std::vector<std::string> labels;
  static const std::regex label(R"('label': <'([^']*)'>)");
  for (std::sregex_iterator it(exported->out.begin(), exported->out.end(), label), end; it != end;
       ++it) {
    labels.push_back((*it)[1]);
  }
  EXPECT_EQ(labels,
            (std::vector<std::string>{"Vellumo", "Navigation", "Bearbeiten", "Fenster",
                                      "Über Vellumo", "Vellumo beenden", "Posteingang öffnen",
                                      "Im Browser öffnen", "Ausschneiden", "Kopieren", "Einfügen",
                                      "Alles auswählen", "Minimieren", "Schließen"}))
      << exported->out;
  EXPECT_NE(exported->out.find("(1, 0, [{':section': <(uint32 1, uint32 1)>}, {':section': "
                               "<(uint32 1, uint32 2)>}])"),
            std::string::npos)
      << "the application submenu is not two sections: " << exported->out;

  // For the eye: the opened "Navigation" menu.
  ASSERT_NO_FATAL_FAILURE(open_menu(kNavigation, demo::colours::kDashboard));
  auto shot = capture_screen(*session_, "navigation-menu");
  EXPECT_TRUE(shot) << shot.error().message;
  ASSERT_TRUE(session_->run({"xdotool", "key", "Escape"}));
}

TEST_F(MenuTest, BrowserEntryOpensTheDashboardOnceWhateverThePage) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kDashboard, demo::dashboard_page::kLinks));
  ASSERT_TRUE(wait_for_page(demo::colours::kLinks, "links"));
  ASSERT_NO_FATAL_FAILURE(use_menu(kNavigation, 1, demo::colours::kLinks));
  auto calls = session_->browser().wait_for_calls(1, kPageTimeout);
  ASSERT_TRUE(calls) << calls.error().message;
  EXPECT_EQ(*calls, std::vector<std::string>{dashboard_url()});
  EXPECT_TRUE(session_->browser().calls_during(2s).empty());
  // The window stays on the page it showed.
  EXPECT_TRUE(wait_for_page(demo::colours::kLinks, "still-links", 2s));
}

// Kopieren on the page's selected line, Einfügen into the empty field; then Alles auswählen and
// Ausschneiden empty it, and Einfügen brings the text back: all four entries act on the page.
TEST_F(MenuTest, CopyCutAndPasteThroughTheMenuMoveText) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  std::size_t from = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(go_to_editing_page());
  const std::string text(demo::editing_page::kSourceText);
  const std::string field(demo::report_kinds::kField);
  // The page shows before its load event selects the line: a copy before that copies nothing.
  ASSERT_EQ(wait_for_report(std::string(demo::report_kinds::kSelected), from, &from), text);

  ASSERT_NO_FATAL_FAILURE(use_menu(kEdit, 1, demo::colours::kEditing));  // Kopieren
  EXPECT_EQ(wait_for_report(std::string(demo::report_kinds::kCopied), from, nullptr), text);
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kEditing, demo::editing_page::kField));
  ASSERT_NO_FATAL_FAILURE(use_menu(kEdit, 2, demo::colours::kEditing));  // Einfügen
  EXPECT_EQ(wait_for_report(field, from, &from), text);

  ASSERT_NO_FATAL_FAILURE(use_menu(kEdit, 3, demo::colours::kEditing));  // Alles auswählen
  ASSERT_NO_FATAL_FAILURE(use_menu(kEdit, 0, demo::colours::kEditing));  // Ausschneiden
  EXPECT_EQ(wait_for_report(field, from, &from), "");
  ASSERT_NO_FATAL_FAILURE(use_menu(kEdit, 2, demo::colours::kEditing));  // Einfügen
  EXPECT_EQ(wait_for_report(field, from, &from), text);
}

// The editing keys are the page's first: its own handler sees each, and the web view then does
// what the key means there. Typing is untouched.
TEST_F(MenuTest, EditingKeysInATextFieldReachThePage) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(go_to_editing_page());
  const std::string field(demo::report_kinds::kField);
  const std::string key(demo::report_kinds::kKey);
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kEditing, demo::editing_page::kField));
  std::size_t from = service_->requests().size();
  ASSERT_TRUE(type_text(*session_, window_, "xcva"));
  std::optional<std::string> typed;
  poll_until(
      [&] {
        std::size_t next = from;
        while (auto value = wait_for_report(field, next, &next, 100ms))
          typed = value;
        return typed == "xcva";
      },
      kPageTimeout, 100ms);
  EXPECT_EQ(typed, "xcva");
  from = service_->requests().size();

  ASSERT_TRUE(press_keys(*session_, window_, {"ctrl+a"}));
  EXPECT_EQ(wait_for_report(key, from, nullptr), "ctrl+a");
  ASSERT_TRUE(press_keys(*session_, window_, {"ctrl+x"}));
  EXPECT_EQ(wait_for_report(key, from, nullptr, kPageTimeout).value_or(""), "ctrl+a");
  std::size_t after_cut = from;
  EXPECT_EQ(wait_for_report(field, from, &after_cut), "");
  ASSERT_TRUE(press_keys(*session_, window_, {"ctrl+v"}));
  EXPECT_EQ(wait_for_report(field, after_cut, nullptr), "xcva");
  std::vector<std::string> keys;
  for (const auto& r : service_->requests()) {
    if (r.path == demo::paths::kReport && query_value(r.query, "kind") == key)
      keys.push_back(query_value(r.query, "result").value_or(""));
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"ctrl+a", "ctrl+x", "ctrl+v"}));
}

// Ctrl+1 and Ctrl+W reach the page first, in a text field as anywhere: a page that handles the
// key (preventDefault) keeps it and what was typed stays; a key the page leaves alone runs the
// menu entry.
struct PageFirstKeyCase {
  std::string name;
  demo::Block field;
  std::string key;
  bool page_keeps = false;
};

void PrintTo(const PageFirstKeyCase& c, std::ostream* os) {
  *os << c.name;
}

class PageFirstKeyTest : public MenuTest, public ::testing::WithParamInterface<PageFirstKeyCase> {};

TEST_P(PageFirstKeyTest, ThePageSeesTheKeyBeforeTheMenu) {
  const auto& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(go_to_editing_page());
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kEditing, c.field));
  std::size_t from = service_->requests().size();
  ASSERT_TRUE(type_text(*session_, window_, "abc"));
  std::optional<std::string> typed;
  poll_until(
      [&] {
        std::size_t next = from;
        while (auto value =
                   wait_for_report(std::string(demo::report_kinds::kField), next, &next, 100ms))
          typed = value;
        return typed == "abc";
      },
      kPageTimeout, 100ms);
  ASSERT_EQ(typed, "abc");

  from = service_->requests().size();
  ASSERT_TRUE(press_keys(*session_, window_, {c.key}));
  const bool inbox = c.key == "ctrl+1";
  // A window that the key closes may take the page's report with it, before it was sent; the
  // page's sight of the key is shown by the other cases.
  if (c.page_keeps || inbox) {
    EXPECT_EQ(wait_for_report(std::string(demo::report_kinds::kKey), from, nullptr), c.key)
        << "the page did not see the key";
  }
  if (c.page_keeps) {
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(service_->wait_for_request("GET", kDashboardPath, 0ms, from))
        << "the menu's command ran although the page kept the key";
    auto windows = find_windows(*session_, "Vellumo");
    ASSERT_TRUE(windows) << windows.error().message;
    EXPECT_EQ(*windows, std::vector<WindowId>{window_}) << "the window went";
    EXPECT_TRUE(wait_for_page(demo::colours::kEditing, "kept", 1s))
        << "the page went, and the typed text with it";
  } else if (inbox) {
    EXPECT_TRUE(service_->wait_for_request("GET", kDashboardPath, kPageTimeout, from));
    EXPECT_TRUE(wait_for_page(demo::colours::kDashboard, "inbox"));
  } else {
    EXPECT_TRUE(wait_for_no_window(*session_, "Vellumo"));
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(client_->running());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PageFirstKeyTest,
    ::testing::Values(
        PageFirstKeyCase{"CtrlOneKeptByThePage", demo::editing_page::kKeepingField, "ctrl+1", true},
        PageFirstKeyCase{"CtrlOneLeftToTheMenu", demo::editing_page::kField, "ctrl+1", false},
        PageFirstKeyCase{"CtrlWKeptByThePage", demo::editing_page::kKeepingField, "ctrl+w", true},
        PageFirstKeyCase{"CtrlWLeftToTheMenu", demo::editing_page::kField, "ctrl+w", false}),
    [](const auto& info) { return info.param.name; });

// "Minimieren" minimizes the focused window; "Schließen" destroys it without asking, and the
// program runs on without windows.
TEST_F(MenuTest, WindowEntriesMinimizeAndCloseTheFocusedWindow) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(use_menu(kWindow, 0, demo::colours::kDashboard));
  EXPECT_TRUE(poll_until(
      [&] {
        auto minimized = is_minimized(*session_, window_);
        return minimized && *minimized;
      },
      10s))
      << "the window was not minimized";
  ASSERT_TRUE(activate(*session_, window_));
  ASSERT_NO_FATAL_FAILURE(use_menu(kWindow, 1, demo::colours::kDashboard));
  EXPECT_TRUE(wait_for_no_window(*session_, "Vellumo"));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(client_->running());
}

// Ctrl+1 from another window of the program while the main window is minimized: restored, in
// front with the focus, and sent to the dashboard.
TEST_F(MenuTest, CtrlOneFrontsTheMinimizedMainWindowAtTheDashboard) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  const WindowId about = open_about();
  ASSERT_NE(about, 0u);
  ASSERT_TRUE(minimize(*session_, window_));
  ASSERT_TRUE(poll_until(
      [&] {
        auto minimized = is_minimized(*session_, window_);
        return minimized && *minimized;
      },
      10s));
  ASSERT_TRUE(activate(*session_, about));

  const std::size_t from = service_->requests().size();
  const auto pressed_at = Clock::now();
  ASSERT_TRUE(press_keys(*session_, about, {"ctrl+1"}));
  ASSERT_TRUE(service_->wait_for_request("GET", kDashboardPath, kPageTimeout, from));
  const auto requested_after = Clock::now() - pressed_at;
  EXPECT_TRUE(poll_until([&] { return main_window_is_active_and_normal(); }, 10s))
      << "the main window is not restored and active";
  EXPECT_TRUE(wait_for_page(demo::colours::kDashboard, "fronted"));
  auto windows = find_windows(*session_, "Vellumo");
  ASSERT_TRUE(windows) << windows.error().message;
  EXPECT_EQ(*windows, std::vector<WindowId>{window_});

  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(requested_after).count();
  RecordProperty("ctrl_1_to_dashboard_request_ms", std::to_string(ms));
  std::cout << "Ctrl+1 to GET /dashboard: " << ms << " ms\n";
}

TEST_F(MenuTest, CtrlOneAfterTheMainWindowClosedBuildsItAgain) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  const WindowId about = open_about();
  ASSERT_NE(about, 0u);
  ASSERT_TRUE(close_window(*session_, window_));
  ASSERT_TRUE(wait_for_no_window(*session_, "Vellumo"));
  ASSERT_TRUE(activate(*session_, about));

  const std::size_t from = service_->requests().size();
  ASSERT_TRUE(press_keys(*session_, about, {"ctrl+1"}));
  auto rebuilt = wait_for_window(*session_, "Vellumo");
  ASSERT_TRUE(rebuilt) << rebuilt.error().message;
  window_ = *rebuilt;
  EXPECT_TRUE(service_->wait_for_request("GET", kDashboardPath, kPageTimeout, from));
  EXPECT_TRUE(wait_for_page(demo::colours::kDashboard, "rebuilt"));
  EXPECT_TRUE(client_->running());
}

}  // namespace
}  // namespace vellumo::e2e
