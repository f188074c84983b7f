/*
 * Replaces the engine's page context menu with the one the shell's menu rules produce. action_of
 * turns each engine item into a PageMenuAction: it folds media controls and editing actions into
 * one kind each and calls anything unmapped Unknown. rebuild_menu passes those actions to
 * page_menu, empties the engine's menu and refills it from the returned entries. Each entry names
 * the engine item it came from and may carry a new label. The connection lives in the window
 * record's signals.
 */
#include "shell/gtk/navigation/context_menu.h"

#include <vector>

#include "core/menu/page_menu.h"
#include "shell/gtk/window/window_record.h"

namespace vellumo::shell::gtk {
namespace {

using menu::PageMenuAction;

PageMenuAction action_of(WebKitContextMenuItem* item) {
  // Separators are checked before any stock action is read.
  if (webkit_context_menu_item_is_separator(item))
    return PageMenuAction::Separator;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
      return PageMenuAction::OpenLink;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      return PageMenuAction::OpenLinkInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      return PageMenuAction::DownloadLink;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
      return PageMenuAction::CopyLink;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      return PageMenuAction::OpenImageInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      return PageMenuAction::DownloadImage;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
      return PageMenuAction::CopyImage;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
      return PageMenuAction::CopyImageAddress;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
      return PageMenuAction::OpenFrameInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      return PageMenuAction::OpenVideoInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      return PageMenuAction::OpenAudioInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
      return PageMenuAction::DownloadVideo;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
      return PageMenuAction::DownloadAudio;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
      return PageMenuAction::CopyVideoAddress;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
      return PageMenuAction::CopyAudioAddress;
    // All the media playback toggles fold into one kind, as do the editing, spelling and
    // formatting actions below.
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
    case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE:
      return PageMenuAction::MediaControl;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      return PageMenuAction::GoBack;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      return PageMenuAction::GoForward;
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      return PageMenuAction::Stop;
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      return PageMenuAction::Reload;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
      return PageMenuAction::Editing;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return PageMenuAction::InspectElement;
    case WEBKIT_CONTEXT_MENU_ACTION_CUSTOM:
      return PageMenuAction::Custom;
    // Any stock action not named above ends as Unknown.
    default:
      break;
  }
  return PageMenuAction::Unknown;
}

gboolean rebuild_menu(WebKitContextMenu* context_menu, gpointer data) {
  auto& r = *static_cast<WindowRecord*>(data);
  // The engine's items, held while the menu is emptied and filled again.
  std::vector<glib::GObjectPtr<WebKitContextMenuItem>> items;
  // items and actions share indexes, so actions[i] describes items[i]; each entry's `from` points
  // back into items and must be below their count.
  std::vector<PageMenuAction> actions;
  for (GList* l = webkit_context_menu_get_items(context_menu); l != nullptr; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    items.push_back(glib::GObjectPtr<WebKitContextMenuItem>::ref(item));
    actions.push_back(action_of(item));
  }
  // The window's devtools setting goes to page_menu along with the actions.
  const std::vector<menu::PageMenuEntry> entries = menu::page_menu(actions, r.spec.devtools);
  webkit_context_menu_remove_all(context_menu);
  for (const menu::PageMenuEntry& entry : entries) {
    WebKitContextMenuItem* item = items[entry.from].get();
    if (entry.label) {
      // The engine's own action under the client's label: it still takes the engine's path.
      webkit_context_menu_append(
          context_menu, webkit_context_menu_item_new_from_stock_action_with_label(
                            webkit_context_menu_item_get_stock_action(item), entry.label->c_str()));
    } else {
      // An unlabelled entry reuses the engine's own item, which `items` kept alive while the menu
      // was emptied above.
      webkit_context_menu_append(context_menu, item);
    }
  }
  // An empty menu is not shown at all.
  return entries.empty() ? TRUE : FALSE;
}

// The engine's signal: WebKitGTK 4.1 passes the event that opened the menu as well.
#ifdef VELLUMO_GTK4
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* context_menu, WebKitHitTestResult*,
                         gpointer data) {
  // Both signatures only forward to rebuild_menu; their extra arguments are unused.
  return rebuild_menu(context_menu, data);
}
#else
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* context_menu, GdkEvent*,
                         WebKitHitTestResult*, gpointer data) {
  return rebuild_menu(context_menu, data);
}
#endif

}  // namespace

void connect_context_menu(WindowRecord& record, GtkWidget* view) {
  // The handler receives &record, so the record must stay at one address while connected; the
  // connection is stored in record.signals and ends with the record.
  record.signals.emplace_back(view, "context-menu", G_CALLBACK(on_context_menu), &record);
}

}  // namespace vellumo::shell::gtk
