#include "shell/gtk/window/menu_bar.h"

#include <array>
#include <string_view>
#include <utility>

#include "shell/gtk/app_core.h"
#include "shell/gtk/window/key_bindings.h"
#include "shell/gtk/window/window_record.h"

namespace vellumo::shell::gtk {
namespace {

using menu::ItemKind;

// What GNOME gives each kind: its German label and its key equivalent. Minimize has none there.
struct KindDefaults {
  ItemKind kind;
  const char* action;  // the application action behind the kind
  const char* label;   // "%s" is the product's name
  const char* shortcut;
};

constexpr std::array<KindDefaults, 9> kKinds = {{
    {ItemKind::About, "about", "Über %s", nullptr},
    {ItemKind::Separator, nullptr, nullptr, nullptr},
    {ItemKind::Quit, "quit", "%s beenden", "CmdOrCtrl+Q"},
    {ItemKind::Cut, "cut", "Ausschneiden", "CmdOrCtrl+X"},
    {ItemKind::Copy, "copy", "Kopieren", "CmdOrCtrl+C"},
    {ItemKind::Paste, "paste", "Einfügen", "CmdOrCtrl+V"},
    {ItemKind::SelectAll, "select-all", "Alles auswählen", "CmdOrCtrl+A"},
    {ItemKind::Minimize, "minimize", "Minimieren", nullptr},
    {ItemKind::CloseWindow, "close-window", "Schließen", "CmdOrCtrl+W"},
}};

const KindDefaults* defaults_of(ItemKind kind) {
  for (const auto& d : kKinds) {
    if (d.kind == kind)
      return &d;
  }
  return nullptr;
}

// Who gets an entry's key. GTK runs application accelerators before the focused widget sees the
// key, so a page would never see those keys; the menu shows every entry's key all the same.
enum class KeyRoute {
  // The web view carries out the same editing command itself, after the page had its chance.
  Page,
  // The page sees the key first and may keep it (preventDefault); the web view hands a key the
  // page left alone back to the window, whose controller then runs the entry.
  PageFirst,
  // Taken before the page: quitting must not wait for a web content process, which may hang or
  // be gone and then never hands the key back.
  Application,
};

KeyRoute key_route(ItemKind kind) {
  switch (kind) {
    case ItemKind::Cut:
    case ItemKind::Copy:
    case ItemKind::Paste:
    case ItemKind::SelectAll:
      return KeyRoute::Page;
    case ItemKind::Quit:
      return KeyRoute::Application;
    case ItemKind::Command:
    case ItemKind::CloseWindow:
    case ItemKind::About:
    case ItemKind::Minimize:
    case ItemKind::Separator:
      break;
  }
  return KeyRoute::PageFirst;
}

bool is_text(const std::string& s) {
  return !s.empty() && s.find('\0') == std::string::npos &&
         g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

std::string with_product(const char* pattern, const std::string& product) {
  std::string out(pattern);
  auto at = out.find("%s");
  if (at != std::string::npos)
    out.replace(at, 2, product);
  return out;
}

Result<std::string> checked_shortcut(const std::string& text) {
  auto parsed = menu::parse_accelerator(text);
  if (!parsed)
    return fail(parsed.error());
  auto accel = gtk_accelerator(*parsed);
  if (!accel)
    return fail(accel.error());
  return text;
}

constexpr const char* kCommandAction = "menu-command";
constexpr const char* kDisabledAction = "menu-disabled";

WebKitWebView* active_web_view(AppCore& core) {
  GtkWindow* window = gtk_application_get_active_window(core.application());
  WindowRecord* r = window != nullptr ? core.find(window) : nullptr;
  return r != nullptr ? r->view.get() : nullptr;
}

void on_command(GSimpleAction*, GVariant* parameter, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  gsize length = 0;
  const char* id = g_variant_get_string(parameter, &length);
  core->menu_command(std::string(id, length));
}

void on_about(GSimpleAction*, GVariant*, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  core->show_about();
}

void on_quit(GSimpleAction*, GVariant*, gpointer data) {
  static_cast<AppCore*>(data)->exit(0);
}

void run_editing(gpointer data, const char* command) {
  auto* core = static_cast<AppCore*>(data);
  if (WebKitWebView* view = active_web_view(*core))
    webkit_web_view_execute_editing_command(view, command);
}

void on_cut(GSimpleAction*, GVariant*, gpointer data) {
  run_editing(data, WEBKIT_EDITING_COMMAND_CUT);
}
void on_copy(GSimpleAction*, GVariant*, gpointer data) {
  run_editing(data, WEBKIT_EDITING_COMMAND_COPY);
}
void on_paste(GSimpleAction*, GVariant*, gpointer data) {
  run_editing(data, WEBKIT_EDITING_COMMAND_PASTE);
}
void on_select_all(GSimpleAction*, GVariant*, gpointer data) {
  run_editing(data, WEBKIT_EDITING_COMMAND_SELECT_ALL);
}

void on_minimize(GSimpleAction*, GVariant*, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  if (GtkWindow* window = gtk_application_get_active_window(core->application()))
    tk::minimize(window);
}

// A window with a web view is destroyed, not asked to close: nothing can hold it open. The about
// dialog only hides, to be shown again.
void on_close_window(GSimpleAction*, GVariant*, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  GtkWindow* window = gtk_application_get_active_window(core->application());
  if (window == nullptr)
    return;
  if (active_web_view(*core) != nullptr)
    tk::destroy_window(window);
  else
    gtk_window_close(window);
}

GCallback callback_of(ItemKind kind) {
  switch (kind) {
    case ItemKind::About:
      return G_CALLBACK(on_about);
    case ItemKind::Quit:
      return G_CALLBACK(on_quit);
    case ItemKind::Cut:
      return G_CALLBACK(on_cut);
    case ItemKind::Copy:
      return G_CALLBACK(on_copy);
    case ItemKind::Paste:
      return G_CALLBACK(on_paste);
    case ItemKind::SelectAll:
      return G_CALLBACK(on_select_all);
    case ItemKind::Minimize:
      return G_CALLBACK(on_minimize);
    case ItemKind::CloseWindow:
      return G_CALLBACK(on_close_window);
    case ItemKind::Command:
    case ItemKind::Separator:
      break;
  }
  return nullptr;
}

void add_action(GtkApplication* app, InstalledMenuBar& out, const char* name,
                const GVariantType* parameter, GCallback callback, gpointer data, bool enabled) {
  auto action = glib::GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(name, parameter));
  g_simple_action_set_enabled(action.get(), enabled);
  if (callback != nullptr)
    out.signals.emplace_back(action.get(), "activate", callback, data);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action.get()));
}

void set_accel(GtkApplication* app, const std::string& detailed, const std::string& accel) {
  const char* accels[] = {accel.c_str(), nullptr};
  gtk_application_set_accels_for_action(app, detailed.c_str(), accels);
}

// A key the page sees first: it activates the entry's action, with its target, as the menu would.
void add_page_first_key(GtkApplication* app, std::vector<KeyBinding>& keys,
                        const std::string& accel, const std::string& detailed_action,
                        GVariant* target) {
  // The application's action group names its actions without the "app." of the menu.
  std::string name = detailed_action.substr(detailed_action.find('.') + 1);
  // Shared by the copies every window gets of the binding.
  std::shared_ptr<GVariant> argument(target != nullptr ? g_variant_ref(target) : nullptr,
                                     [](GVariant* v) {
                                       if (v != nullptr)
                                         g_variant_unref(v);
                                     });
  keys.push_back(KeyBinding{
      accel, [app, name, argument] {
        if (!g_action_group_get_action_enabled(G_ACTION_GROUP(app), name.c_str()))
          return false;
        g_action_group_activate_action(G_ACTION_GROUP(app), name.c_str(), argument.get());
        return true;
      }});
}

}  // namespace

Result<std::string> gtk_accelerator(const menu::Accelerator& a) {
  std::string out = accelerator_text(a.primary, a.control, a.shift, a.alt, a.key);
  guint key = 0;
  GdkModifierType mods{};
  // GTK 3's parse says nothing of its own; an unknown text leaves the key at 0 in both.
  gtk_accelerator_parse(out.c_str(), &key, &mods);
  if (key == 0)
    return fail("GTK cannot use the key equivalent " + out);
  return out;
}

Result<menu::MenuItem> GtkMenuSystem::command_item(const std::string& id, const std::string& label,
                                                   bool enabled,
                                                   const std::optional<std::string>& shortcut) {
  if (!is_text(id))
    return fail("a menu item's id must be non-empty UTF-8 text without NUL");
  if (!is_text(label))
    return fail("the menu item '" + id + "' needs a label of UTF-8 text");
  if (shortcut) {
    if (auto checked = checked_shortcut(*shortcut); !checked)
      return fail(checked.error());
  }
  return menu::MenuItem{menu::ItemKind::Command, id, label, shortcut, enabled};
}

Result<menu::MenuItem> GtkMenuSystem::predefined_item(menu::ItemKind kind,
                                                      const std::optional<std::string>& label) {
  const KindDefaults* d = defaults_of(kind);
  if (d == nullptr)
    return fail("not a predefined kind of menu item");
  if (kind == ItemKind::Separator)
    return menu::MenuItem{kind, "separator", std::nullopt, std::nullopt, true};
  if (label && !is_text(*label))
    return fail("a menu item's label must be UTF-8 text");
  return menu::MenuItem{
      kind, d->action, label ? *label : with_product(d->label, product_name_),
      d->shortcut != nullptr ? std::optional<std::string>(d->shortcut) : std::nullopt, true};
}

Result<menu::Submenu> GtkMenuSystem::submenu(const std::string& label, bool enabled,
                                             std::vector<menu::MenuItem> items) {
  if (!is_text(label))
    return fail("a submenu needs a label of UTF-8 text");
  return menu::Submenu{"submenu-" + std::to_string(next_submenu_++), label, enabled,
                       std::move(items)};
}

Result<menu::MenuBar> GtkMenuSystem::menu_bar(std::vector<menu::Submenu> submenus) {
  return menu::MenuBar{std::move(submenus)};
}

Result<std::unique_ptr<InstalledMenuBar>> install_menu_bar(AppCore& core, GtkApplication* app,
                                                           const menu::MenuBar& bar) {
  auto out = std::make_unique<InstalledMenuBar>();
  out->model = glib::GObjectPtr<GMenu>::adopt(g_menu_new());

  // The product's ids travel as the action's parameter, so any text is an id and none needs to
  // be a valid action name.
  add_action(app, *out, kCommandAction, G_VARIANT_TYPE_STRING, G_CALLBACK(on_command), &core, true);
  add_action(app, *out, kDisabledAction, nullptr, nullptr, nullptr, false);
  for (const auto& d : kKinds) {
    if (d.action != nullptr)
      add_action(app, *out, d.action, nullptr, callback_of(d.kind), &core, true);
  }

  // The entries whose key the menu only shows.
  std::vector<std::string> shown_only;
  for (const auto& submenu : bar.submenus) {
    auto model = glib::GObjectPtr<GMenu>::adopt(g_menu_new());
    // A separator in GTK's menus is the border between two sections.
    auto section = glib::GObjectPtr<GMenu>::adopt(g_menu_new());
    for (const auto& item : submenu.items) {
      if (item.kind == ItemKind::Separator) {
        g_menu_append_section(model.get(), nullptr, G_MENU_MODEL(section.get()));
        section = glib::GObjectPtr<GMenu>::adopt(g_menu_new());
        continue;
      }
      auto entry = glib::GObjectPtr<GMenuItem>::adopt(
          g_menu_item_new(item.label ? item.label->c_str() : "", nullptr));
      std::string detailed;
      std::string action;
      g_autoptr(GVariant) target = nullptr;
      if (!item.enabled) {
        detailed = std::string("app.") + kDisabledAction;
        g_menu_item_set_detailed_action(entry.get(), detailed.c_str());
      } else if (item.kind == ItemKind::Command) {
        target = g_variant_ref_sink(g_variant_new_string(item.id.c_str()));
        action = std::string("app.") + kCommandAction;
        g_menu_item_set_action_and_target_value(entry.get(), action.c_str(), target);
        g_autofree char* printed = g_action_print_detailed_name(action.c_str(), target);
        detailed = printed;
      } else {
        const KindDefaults* d = defaults_of(item.kind);
        if (d == nullptr || d->action == nullptr)
          return fail("menu item of unknown kind");
        detailed = std::string("app.") + d->action;
        action = detailed;
        g_menu_item_set_detailed_action(entry.get(), detailed.c_str());
      }
      if (item.shortcut) {
        auto parsed = menu::parse_accelerator(*item.shortcut);
        auto accel = parsed ? gtk_accelerator(*parsed) : Result<std::string>(fail(parsed.error()));
        if (!accel)
          return fail(accel.error());
        const KeyRoute route = key_route(item.kind);
        if (route == KeyRoute::Application) {
          if (item.enabled)
            set_accel(app, detailed, *accel);
        } else {
          g_menu_item_set_attribute(entry.get(), "accel", "s", accel->c_str());
          shown_only.push_back(detailed);
          if (route == KeyRoute::PageFirst && item.enabled)
            add_page_first_key(app, out->page_first_keys, *accel, action, target);
        }
      }
      g_menu_append_item(section.get(), entry.get());
    }
    g_menu_append_section(model.get(), nullptr, G_MENU_MODEL(section.get()));
    auto top = glib::GObjectPtr<GMenuItem>::adopt(
        g_menu_item_new_submenu(submenu.label.c_str(), G_MENU_MODEL(model.get())));
    if (!submenu.enabled)
      g_menu_item_set_attribute(top.get(), "submenu-action", "s",
                                (std::string("app.") + kDisabledAction).c_str());
    g_menu_append_item(out->model.get(), top.get());
  }
  gtk_application_set_menubar(app, G_MENU_MODEL(out->model.get()));
#ifdef VELLUMO_GTK3
  // GTK 3 binds every key the menu shows as an application accelerator, which runs before the
  // page sees the key: the keys that reach the page first are shown there and bound nowhere.
  const char* none[] = {nullptr};
  for (const std::string& detailed : shown_only)
    gtk_application_set_accels_for_action(app, detailed.c_str(), none);
#endif
  return out;
}

void add_page_first_keys(const InstalledMenuBar& menu, GtkWindow* window) {
  install_keys(window, KeyPhase::AfterPage, menu.page_first_keys);
}

}  // namespace vellumo::shell::gtk
