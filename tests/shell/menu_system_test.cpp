// The GTK menu system's side of building the menu: what it fills in for the platform, and which
// descriptions it refuses, so that a broken menu ends the start instead of showing. No display.
#include "shell/gtk/window/menu_bar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vellumo::shell::gtk {
namespace {

using menu::ItemKind;

struct KindCase {
  ItemKind kind;
  std::string label;
  std::optional<std::string> shortcut;
};

// The platform's defaults for a predefined entry without a label of its own: GNOME's key
// equivalents, none for minimize and about.
TEST(GtkMenuSystem, FillsInLabelsAndKeysOfPredefinedKinds) {
  GtkMenuSystem menus("Vellumo");
  for (const KindCase& c : {KindCase{ItemKind::About, "Über Vellumo", std::nullopt},
                            KindCase{ItemKind::Quit, "Vellumo beenden", "CmdOrCtrl+Q"},
                            KindCase{ItemKind::Cut, "Ausschneiden", "CmdOrCtrl+X"},
                            KindCase{ItemKind::Copy, "Kopieren", "CmdOrCtrl+C"},
                            KindCase{ItemKind::Paste, "Einfügen", "CmdOrCtrl+V"},
                            KindCase{ItemKind::SelectAll, "Alles auswählen", "CmdOrCtrl+A"},
                            KindCase{ItemKind::Minimize, "Minimieren", std::nullopt},
                            KindCase{ItemKind::CloseWindow, "Schließen", "CmdOrCtrl+W"}}) {
    SCOPED_TRACE(c.label);
    auto item = menus.predefined_item(c.kind, std::nullopt);
    ASSERT_TRUE(item) << item.error().message;
    EXPECT_EQ(item->label, c.label);
    EXPECT_EQ(item->shortcut, c.shortcut);
    EXPECT_FALSE(item->id.empty());
  }
  auto own_label = menus.predefined_item(ItemKind::Quit, std::string("Beenden"));
  ASSERT_TRUE(own_label);
  EXPECT_EQ(own_label->label, "Beenden");
}

TEST(GtkMenuSystem, RefusesWhatItCannotShowOrBind) {
  GtkMenuSystem menus("Vellumo");
  EXPECT_TRUE(menus.command_item("inbox", "Posteingang öffnen", true, "CmdOrCtrl+1"));
  EXPECT_FALSE(menus.command_item("", "Leer", true, std::nullopt));
  EXPECT_FALSE(menus.command_item(std::string("in\0box", 6), "Null", true, std::nullopt));
  EXPECT_FALSE(menus.command_item("inbox", "", true, std::nullopt));
  EXPECT_FALSE(menus.command_item("inbox", "\xC3(", true, std::nullopt));
  EXPECT_FALSE(menus.command_item("inbox", "Posteingang", true, "CmdOrCtrl+Hyper+1"));
  EXPECT_FALSE(menus.predefined_item(ItemKind::Command, std::string("Eigen")));
  EXPECT_FALSE(menus.submenu("", true, {}));
}

TEST(GtkAccelerator, WritesGtkNotation) {
  auto primary = gtk_accelerator(menu::Accelerator{.primary = true, .key = "1"});
  ASSERT_TRUE(primary) << primary.error().message;
  EXPECT_EQ(*primary, "<Primary>1");
  auto shifted = gtk_accelerator(menu::Accelerator{.primary = true, .shift = true, .key = "z"});
  ASSERT_TRUE(shifted);
  EXPECT_EQ(*shifted, "<Primary><Shift>z");
  auto function = gtk_accelerator(menu::Accelerator{.key = "F10"});
  ASSERT_TRUE(function);
  EXPECT_EQ(*function, "F10");
}

}  // namespace
}  // namespace vellumo::shell::gtk
