// The menu bar as the product describes it, its two own commands and the inbox worker.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app_menu.h"
#include "app/app_state.h"
#include "app/fatal.h"
#include "app_state_fixture.h"
#include "fake_shell.h"
#include "menu_kind_name.h"

namespace vellumo::app {
namespace {

using namespace std::chrono_literals;
using menu::ItemKind;

constexpr const char* kDashboard = "https://app.vellumo.example/dashboard";

// One row per entry, left to right and top to bottom. An empty id is one the menu system
// assigns; an absent label or shortcut is the platform's default for the kind.
struct Row {
  std::string submenu;
  ItemKind kind;
  std::string id;
  std::optional<std::string> label;
  std::optional<std::string> shortcut;
};

const std::vector<Row> kExpectedMenu = {
    {"Vellumo", ItemKind::About, "", std::nullopt, std::nullopt},
    {"Vellumo", ItemKind::Separator, "", std::nullopt, std::nullopt},
    {"Vellumo", ItemKind::Quit, "", "Vellumo beenden", std::nullopt},
    {"Navigation", ItemKind::Command, "inbox", "Posteingang öffnen", "CmdOrCtrl+1"},
    {"Navigation", ItemKind::Command, "browser", "Im Browser öffnen", std::nullopt},
    {"Bearbeiten", ItemKind::Cut, "", "Ausschneiden", std::nullopt},
    {"Bearbeiten", ItemKind::Copy, "", "Kopieren", std::nullopt},
    {"Bearbeiten", ItemKind::Paste, "", "Einfügen", std::nullopt},
    {"Bearbeiten", ItemKind::SelectAll, "", "Alles auswählen", std::nullopt},
    {"Fenster", ItemKind::Minimize, "", "Minimieren", std::nullopt},
    {"Fenster", ItemKind::CloseWindow, "", "Schließen", std::nullopt},
};

TEST(AppMenu, HasExactlyTheGermanStructure) {
  testing::FakeMenuSystem menus;
  auto bar = build_app_menu(menus);
  ASSERT_TRUE(bar) << bar.error().message;

  std::vector<std::string> submenus;
  std::set<std::string> assigned_ids;
  std::size_t row = 0;
  for (const auto& submenu : bar->submenus) {
    submenus.push_back(submenu.label);
    EXPECT_TRUE(submenu.enabled) << submenu.label;
    assigned_ids.insert(submenu.id);
    for (const auto& item : submenu.items) {
      ASSERT_LT(row, kExpectedMenu.size()) << "extra entry " << item.label.value_or("");
      const Row& want = kExpectedMenu[row++];
      SCOPED_TRACE(want.submenu + " / " + want.label.value_or(std::string(kind_name(want.kind))));
      EXPECT_EQ(submenu.label, want.submenu);
      EXPECT_EQ(item.kind, want.kind);
      EXPECT_EQ(item.label, want.label);
      EXPECT_EQ(item.shortcut, want.shortcut);
      EXPECT_TRUE(item.enabled);
      if (want.id.empty()) {
        EXPECT_TRUE(assigned_ids.insert(item.id).second) << "id given twice: " << item.id;
      } else {
        EXPECT_EQ(item.id, want.id);
      }
    }
  }
  EXPECT_EQ(row, kExpectedMenu.size());
  EXPECT_EQ(submenus, (std::vector<std::string>{"Vellumo", "Navigation", "Bearbeiten", "Fenster"}));
}

// Items come before the submenu that holds them, and the bar last: a platform that creates real
// entries as it is asked for can build in one pass.
TEST(AppMenu, CreatesEveryEntryOnceInTheOrderPlatformsRelyOn) {
  testing::FakeMenuSystem menus;
  ASSERT_TRUE(build_app_menu(menus));
  EXPECT_EQ(
      menus.created,
      (std::vector<std::string>{
          "command inbox", "command browser", "predefined quit", "predefined cut",
          "predefined copy", "predefined paste", "predefined select-all", "submenu Bearbeiten",
          "predefined minimize", "predefined close-window", "submenu Fenster", "predefined about",
          "predefined separator", "submenu Vellumo", "submenu Navigation", "bar"}));
}

// Whichever creation fails, its error is the answer and nothing after it is created.
TEST(AppMenu, TheFirstFailingCreationEndsTheBuildWithItsError) {
  testing::FakeMenuSystem complete;
  ASSERT_TRUE(build_app_menu(complete));
  for (std::size_t at = 0; at < complete.created.size(); ++at) {
    SCOPED_TRACE(complete.created[at]);
    testing::FakeMenuSystem menus;
    menus.fail_at = at;
    auto bar = build_app_menu(menus);
    ASSERT_FALSE(bar);
    EXPECT_EQ(bar.error().message, "creation " + std::to_string(at) + " failed");
    EXPECT_EQ(menus.created.size(), at + 1);
  }
}

struct IdCase {
  std::string name;
  std::string id;
  enum { Nothing, Inbox, Browser } effect;
};

void PrintTo(const IdCase& c, std::ostream* os) {
  *os << c.name;
}

class MenuCommand : public ::testing::TestWithParam<IdCase> {};

TEST_P(MenuCommand, OnlyTheExactIdsDoAnything) {
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  auto state = make_state();
  handle_menu_command(state, shell, shell::MenuEvent{GetParam().id});
  switch (GetParam().effect) {
    case IdCase::Inbox:
      EXPECT_TRUE(shell->wait_for_log(std::string("navigate main ") + kDashboard, 5s));
      EXPECT_TRUE(shell->opened_urls().empty());
      break;
    case IdCase::Browser:
      ASSERT_TRUE(shell->wait_for_opened(1, 5s));
      EXPECT_EQ(shell->opened_urls(), (std::vector<std::string>{kDashboard}));
      break;
    case IdCase::Nothing:
      break;
  }
  ASSERT_TRUE(wait_for_workers(5s));
  shell->pump();
  if (GetParam().effect == IdCase::Nothing) {
    EXPECT_TRUE(shell->log().empty()) << shell->log().front();
    EXPECT_TRUE(shell->opened_urls().empty());
  }
  if (GetParam().effect == IdCase::Browser) {
    EXPECT_EQ(shell->opened_urls().size(), 1u);
    EXPECT_FALSE(shell->window("main"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ids, MenuCommand,
    ::testing::Values(
        IdCase{"inbox", "inbox", IdCase::Inbox}, IdCase{"browser", "browser", IdCase::Browser},
        IdCase{"Inbox", "Inbox", IdCase::Nothing}, IdCase{"INBOX", "INBOX", IdCase::Nothing},
        IdCase{"inbox_space", "inbox ", IdCase::Nothing},
        IdCase{"space_inbox", " inbox", IdCase::Nothing},
        IdCase{"browser_nul_x", std::string("browser\0x", 9), IdCase::Nothing},
        IdCase{"inbox_nul", std::string("inbox\0", 6), IdCase::Nothing},
        IdCase{"Browser", "Browser", IdCase::Nothing}, IdCase{"empty", "", IdCase::Nothing},
        IdCase{"predefined_quit", "quit", IdCase::Nothing}),
    [](const auto& info) { return info.param.name; });

// The dashboard, never the page a window shows, and once per activation.
TEST(MenuCommand, BrowserOpensTheDashboardOncePerActivation) {
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  auto state = make_state();
  auto page = url::parse("https://app.vellumo.example/dashboard/tickets/5");
  ASSERT_TRUE(shell->add_window("main", page->href()));
  handle_menu_command(state, shell, shell::MenuEvent{"browser"});
  handle_menu_command(state, shell, shell::MenuEvent{"browser"});
  ASSERT_TRUE(shell->wait_for_opened(2, 5s));
  ASSERT_TRUE(wait_for_workers(5s));
  EXPECT_EQ(shell->opened_urls(), (std::vector<std::string>{kDashboard, kDashboard}));
}

// The inbox worker's answers: an existing window is fronted and sent to the dashboard; a missing
// one is built (and then gets the dashboard a second time); withheld and failures do nothing more.
struct InboxCase {
  std::string name;
  bool main_exists;
  bool reset_pending;
  std::string failing;  // a shell operation that fails, or ""
  std::vector<std::string> expected_log;
};

void PrintTo(const InboxCase& c, std::ostream* os) {
  *os << c.name;
}

class ShowInbox : public ::testing::TestWithParam<InboxCase> {};

TEST_P(ShowInbox, AnswersAsTheMainWindowDid) {
  const InboxCase& c = GetParam();
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  auto state = make_state();
  if (c.main_exists) {
    ASSERT_TRUE(shell->add_window("main"));
    shell->window("main")->minimized = true;
  }
  state->main_session.lock()->reset_pending = c.reset_pending;
  if (!c.failing.empty())
    shell->failing.insert(c.failing);
  const std::size_t before = shell->log().size();

  ::testing::internal::CaptureStderr();
  show_inbox(state, shell);
  shell->pump();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // As a multiset: the fake runs the factory's posted step only when pumped, so the order of the
  // two navigations of a new window is the fake's, not the shell's.
  auto log = shell->log();
  std::vector<std::string> after(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
  std::vector<std::string> expected = c.expected_log;
  std::sort(after.begin(), after.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected);
  if (c.main_exists && c.expected_log.size() == 4) {
    EXPECT_FALSE(shell->window("main")->minimized);
  }
}

const std::string kNavigateMain = std::string("navigate main ") + kDashboard;

INSTANTIATE_TEST_SUITE_P(
    Answers, ShowInbox,
    ::testing::Values(
        InboxCase{"minimized_window_is_fronted_and_sent_home",
                  true,
                  false,
                  "",
                  {"unminimize main", "show main", "focus main", kNavigateMain}},
        InboxCase{"missing_window_is_built_and_sent_home_twice",
                  false,
                  false,
                  "",
                  {"build main about:blank", kNavigateMain, "set_delegate main", kNavigateMain}},
        InboxCase{"withheld_during_a_reset", true, true, "", {}},
        InboxCase{"withheld_even_without_a_window", false, true, "", {}},
        InboxCase{"failed_request_ends_it", true, false, "show", {"unminimize main", "show main"}},
        InboxCase{"failed_build_ends_it", false, false, "build", {"build main about:blank"}},
        InboxCase{"refused_navigation_is_dropped",
                  true,
                  false,
                  "navigate",
                  {"unminimize main", "show main", "focus main", kNavigateMain}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumo::app
