#include "shell/gtk/navigation/frame_reports.h"

#include <algorithm>
#include <memory>
#include <string>

#include "shell/gtk/window/window_record.h"

namespace vellumo::shell::gtk {
namespace {

// The listener's script world and message channel. The channel exists only in this world, so
// page script neither sees it nor can post to it.
constexpr const char* kWorld = "vellumo-frames";
constexpr const char* kChannel = "frames";

// Runs at document start in every frame. Only the engine's own (trusted) cross-document navigate
// events are reported: a page can dispatch a NavigateEvent of its own, and a fragment change, a
// pushState or replaceState and a same-document history step load nothing, so the engine never
// asks about them and their report would stand for whatever next asks about the same URL. Two
// ways a reported navigation can still stay in this document withdraw its report: the page
// cancels it (the event's signal aborts), or the page intercepts it, which makes it a
// same-document one (the current entry changes to its URL at once, while a cross-document
// navigation leaves this document's entry alone).
constexpr const char* kListener = R"js((() => {
  const nav = window.navigation;
  const channel = window.webkit && window.webkit.messageHandlers &&
      window.webkit.messageHandlers.frames;
  if (!nav || !channel)
    return;
  const top = window === window.top;
  const plain = (url) => url.split('#')[0];
  let reported = null;
  nav.addEventListener('navigate', (e) => {
    if (!e.isTrusted || e.hashChange || e.destination.sameDocument || e.downloadRequest != null)
      return;
    const url = e.destination.url;
    let withdrawn = false;
    const withdraw = () => {
      if (withdrawn)
        return;
      withdrawn = true;
      channel.postMessage((top ? 't ' : 'n ') + url);
    };
    channel.postMessage((top ? 'T ' : 'N ') + url);
    e.signal.addEventListener('abort', withdraw, {once: true});
    reported = {url, withdraw};
  });
  nav.addEventListener('currententrychange', (e) => {
    const entry = nav.currentEntry;
    if (!e.isTrusted || !reported || !entry || plain(entry.url) !== plain(reported.url))
      return;
    reported.withdraw();
    reported = null;
  });
})();)js";

WebKitFeature* find_feature(WebKitFeatureList* list, std::string_view identifier) {
  for (gsize i = 0; i < webkit_feature_list_get_length(list); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(list, i);
    const char* id = webkit_feature_get_identifier(feature);
    if (id != nullptr && identifier == id)
      return feature;
  }
  return nullptr;
}

std::vector<HeldDecision>::iterator find_held(WindowRecord& r, std::uint64_t id) {
  return std::find_if(r.frames.held.begin(), r.frames.held.end(),
                      [id](const HeldDecision& h) { return h.id == id; });
}

// Ends the wait of held decision `id`: its delegate is asked again, with `report` as the page's
// answer (None when the deadline passed first).
void end_wait(WindowRecord& r, std::vector<HeldDecision>::iterator it, policy::FrameReport report) {
  HeldDecision held = std::move(*it);
  r.frames.held.erase(it);
  held.action.frame_report = report;
  held.action.frame_report_awaited = true;
  std::shared_ptr<NavigationDelegate> delegate = r.current;
  if (r.destroyed || !delegate)
    return;  // dropping the handler cancels the decision
  delegate->decide_policy_for_action(*r.native, held.action, std::move(held.decide));
}

struct DeadlineData {
  WindowRecord* record;
  std::uint64_t id;
};

gboolean on_deadline(gpointer p) {
  auto* data = static_cast<DeadlineData*>(p);
  WindowRecord& r = *data->record;
  auto it = find_held(r, data->id);
  // Ending the wait destroys this source while it runs; the data lives until the dispatch returns.
  if (it != r.frames.held.end())
    end_wait(r, it, policy::FrameReport::None);
  return G_SOURCE_REMOVE;
}

void take_page_message(JSCValue* value, gpointer data) {
  WindowRecord& r = *static_cast<WindowRecord*>(data);
  if (r.destroyed || !jsc_value_is_string(value))
    return;
  char* text = jsc_value_to_string(value);
  std::optional<PageMessage> message = parse_page_message(text != nullptr ? text : "");
  g_free(text);
  if (!message)
    return;
  if (message->withdrawn) {
    r.frames.queue.withdraw(message->url, message->frame);
    return;
  }
  // A late report goes straight to the decision that waits for it, the oldest first.
  auto it = std::find_if(r.frames.held.begin(), r.frames.held.end(), [&](const HeldDecision& h) {
    return h.action.url && without_fragment(*h.action.url) == message->url;
  });
  if (it != r.frames.held.end())
    return end_wait(r, it, message->frame);
  r.frames.queue.add(std::move(message->url), message->frame, FrameReportQueue::Clock::now());
}

// The engine's signal: WebKitGTK 4.1 wraps the message's value in a result of its own.
#ifdef VELLUMO_GTK4
void on_page_message(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  take_page_message(value, data);
}
#else
void on_page_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  take_page_message(webkit_javascript_result_get_js_value(result), data);
}
#endif

}  // namespace

bool engine_has_feature(std::string_view identifier) {
  FeatureListPtr all(webkit_settings_get_all_features());
  return find_feature(all.get(), identifier) != nullptr;
}

bool install_frame_listener(WebKitSettings* settings, WebKitUserContentManager* manager) {
  FeatureListPtr all(webkit_settings_get_all_features());
  WebKitFeature* feature = find_feature(all.get(), kNavigationApiFeature);
  if (feature == nullptr)
    return false;
#ifdef VELLUMO_GTK4
  if (!webkit_user_content_manager_register_script_message_handler(manager, kChannel, kWorld))
    return false;
#else
  if (!webkit_user_content_manager_register_script_message_handler_in_world(manager, kChannel,
                                                                            kWorld))
    return false;
#endif
  webkit_settings_set_feature_enabled(settings, feature, TRUE);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      kListener, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  return true;
}

void connect_frame_reports(WindowRecord& record, WebKitUserContentManager* manager) {
  const std::string signal = std::string("script-message-received::") + kChannel;
  record.signals.emplace_back(manager, signal.c_str(), G_CALLBACK(on_page_message), &record);
}

policy::FrameReport take_frame_report(WindowRecord& record, std::string_view url) {
  if (!record.frames.enabled)
    return policy::FrameReport::None;
  return record.frames.queue.take(without_fragment(url), FrameReportQueue::Clock::now());
}

bool hold_for_frame_report(WindowRecord& record, const NavigationAction& action,
                           std::chrono::milliseconds deadline, DecisionHandler decide) {
  if (!record.frames.enabled || record.destroyed)
    return false;
  HeldDecision held;
  held.id = record.frames.next_id++;
  held.action = action;
  held.decide = std::move(decide);
  held.deadline =
      glib::Source(g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(deadline.count()),
                                      &on_deadline, new DeadlineData{&record, held.id},
                                      [](gpointer p) { delete static_cast<DeadlineData*>(p); }));
  record.frames.held.push_back(std::move(held));
  return true;
}

void drop_held_decisions(WindowRecord& record) {
  record.frames.held.clear();
}

}  // namespace vellumo::shell::gtk
