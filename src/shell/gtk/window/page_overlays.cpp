#include "shell/gtk/window/page_overlays.h"

#include <optional>
#include <string>

#include "core/browser/page_indicators.h"

namespace vellumo::shell::gtk {
namespace {

// Long enough to read the level and reach the button, short enough not to linger over the page.
constexpr guint kBubbleMilliseconds = 2500;

// Wide enough for a whole address of the service; longer ones are shortened in the middle, where
// the origin at the start and the page at the end both stay in sight.
constexpr int kLinkWidthChars = 80;

// The theme lets the progress overlap the trough's border by a pixel at either end; without a
// border (the on-screen style) that makes its width negative, which GTK 4 warns about on every
// layout.
constexpr const char* kLineClass = "vellumo-load-line";
constexpr const char* kLineStyle =
    "progressbar.vellumo-load-line > trough > progress { margin: 0; }";

template <class F>
GCallback cb(F* f) {
  return reinterpret_cast<GCallback>(f);
}

}  // namespace

PageOverlays::PageOverlays(GtkOverlay* overlay, WebKitWebView* view, GtkWidget* lower_strip,
                           std::function<void()> reset_zoom)
    : style_(tk::css_provider(kLineStyle)),
      overlay_(glib::GObjectPtr<GtkOverlay>::ref(overlay)),
      view_(glib::GObjectPtr<WebKitWebView>::ref(view)),
      lower_strip_(glib::GObjectPtr<GtkWidget>::ref(lower_strip)),
      reset_zoom_(std::move(reset_zoom)) {
  // The theme's thin on-screen style, drawn over the page's top instead of pushing it down.
  line_ = glib::GObjectPtr<GtkWidget>::ref(gtk_progress_bar_new());
  GtkWidget* line = line_.get();
  tk::add_class(line, "osd");
  tk::add_class(line, kLineClass);
  tk::add_display_style(style_.get());
  gtk_widget_set_halign(line, GTK_ALIGN_FILL);
  gtk_widget_set_valign(line, GTK_ALIGN_START);
  tk::set_accessible_name(line, "Seite wird geladen");
  tk::overlay_add(overlay_.get(), line);
  tk::overlay_pass_through(overlay_.get(), line);
  gtk_widget_set_visible(line, FALSE);

  // The label's box draws the background; the label's margins keep the text off its border.
  GtkWidget* link_box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  link_ = glib::GObjectPtr<GtkWidget>::ref(link_box);
  tk::add_class(link_box, "background");
  tk::add_class(link_box, "frame");
  gtk_widget_set_halign(link_box, GTK_ALIGN_START);
  gtk_widget_set_valign(link_box, GTK_ALIGN_END);
  link_text_ = gtk_label_new(nullptr);
  GtkWidget* link_text = link_text_;
  gtk_label_set_ellipsize(GTK_LABEL(link_text), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_max_width_chars(GTK_LABEL(link_text), kLinkWidthChars);
  gtk_label_set_single_line_mode(GTK_LABEL(link_text), TRUE);
  gtk_label_set_xalign(GTK_LABEL(link_text), 0.0F);
  gtk_widget_set_margin_start(link_text, 6);
  gtk_widget_set_margin_end(link_text, 6);
  gtk_widget_set_margin_top(link_text, 2);
  gtk_widget_set_margin_bottom(link_text, 2);
  tk::box_append(link_box, link_text);
  tk::overlay_add(overlay_.get(), link_box);
  tk::overlay_pass_through(overlay_.get(), link_box);
  gtk_widget_set_visible(link_box, FALSE);

  GtkWidget* bubble_box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  tk::add_class(bubble_box, "app-notification");
  bubble_level_ = gtk_label_new(nullptr);
  gtk_widget_set_valign(bubble_level_, GTK_ALIGN_CENTER);
  GtkWidget* reset = gtk_button_new_with_label("Zurücksetzen");
  tk::set_accessible_name(reset, "Zoom auf 100 % zurücksetzen");
  // A press on it must leave the keyboard with the page, and Tab never stops at a bubble that is
  // about to go; Ctrl+0 does the same from the keyboard.
  gtk_widget_set_focus_on_click(reset, FALSE);
  tk::set_focusable(reset, false);
  tk::box_append(bubble_box, bubble_level_);
  tk::box_append(bubble_box, reset);
  signals_.emplace_back(reset, "clicked", cb(on_reset), this);
#ifdef VELLUMO_GTK4
  GtkWidget* bubble = bubble_box;
  GtkEventController* in_bubble = gtk_event_controller_motion_new();
  gtk_widget_add_controller(bubble, in_bubble);
  signals_.emplace_back(in_bubble, "enter", cb(on_bubble_entered), this);
  signals_.emplace_back(in_bubble, "leave", cb(on_bubble_left), this);
#else
  // A box has no window of its own to hear the pointer cross; an event box without a visible
  // window of its own does, and draws nothing.
  GtkWidget* bubble = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(bubble), FALSE);
  gtk_widget_add_events(bubble, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  tk::set_child(bubble, bubble_box);
  signals_.emplace_back(bubble, "enter-notify-event", cb(on_bubble_crossing), this);
  signals_.emplace_back(bubble, "leave-notify-event", cb(on_bubble_crossing), this);
#endif
  bubble_ = glib::GObjectPtr<GtkWidget>::ref(bubble);
  gtk_widget_set_halign(bubble, GTK_ALIGN_END);
  gtk_widget_set_valign(bubble, GTK_ALIGN_START);
  gtk_widget_set_margin_end(bubble, 12);
  tk::overlay_add(overlay_.get(), bubble);
  gtk_widget_set_visible(bubble, FALSE);

  signals_.emplace_back(view, "notify::estimated-load-progress", cb(on_load_progress), this);
  signals_.emplace_back(view, "notify::is-loading", cb(on_load_progress), this);
  signals_.emplace_back(view, "notify::uri", cb(on_load_progress), this);
  signals_.emplace_back(view, "load-changed", cb(on_load_changed), this);
  signals_.emplace_back(view, "mouse-target-changed", cb(on_mouse_target), this);
  // The engine says nothing when the pointer leaves the view over a link: the toolkit does.
#ifdef VELLUMO_GTK4
  GtkEventController* in_view = gtk_event_controller_motion_new();
  gtk_widget_add_controller(GTK_WIDGET(view), in_view);
  signals_.emplace_back(in_view, "leave", cb(on_view_left), this);
#else
  signals_.emplace_back(view, "leave-notify-event", cb(on_view_left), this);
#endif
}

PageOverlays::~PageOverlays() {
  signals_.clear();
  tk::remove_display_style(style_.get());
}

void PageOverlays::zoom_requested(double before, double after, browser::ZoomChange change) {
  if (browser::zoom_bubble_shows(before, after, change))
    show_bubble(after);
}

void PageOverlays::zoom_level_changed(double level) {
  if (gtk_widget_get_visible(bubble_.get()))
    gtk_label_set_text(GTK_LABEL(bubble_level_), browser::zoom_percent_text(level).c_str());
}

void PageOverlays::update_load_line() {
  WebKitWebView* view = view_.get();
  const char* uri = webkit_web_view_get_uri(view);
  std::optional<double> fraction = browser::load_line_fraction(
      webkit_web_view_is_loading(view) != FALSE, webkit_web_view_get_estimated_load_progress(view),
      uri != nullptr ? uri : "");
  if (fraction)
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(line_.get()), *fraction);
  gtk_widget_set_visible(line_.get(), fraction.has_value());
}

void PageOverlays::show_link(const char* uri) {
  std::optional<std::string> text = browser::hovered_link_text(uri != nullptr ? uri : "");
  GtkWidget* box = link_.get();
  if (!text) {
    gtk_widget_set_visible(box, FALSE);
    return;
  }
  // Above the download strip while that shows, so that neither hides the other's text.
  const bool strip = lower_strip_ && gtk_widget_get_visible(lower_strip_.get());
  gtk_widget_set_margin_bottom(box, strip ? tk::height_of(lower_strip_.get()) : 0);
  gtk_label_set_text(GTK_LABEL(link_text_), text->c_str());
  gtk_widget_set_visible(box, TRUE);
}

void PageOverlays::show_bubble(double level) {
  gtk_label_set_text(GTK_LABEL(bubble_level_), browser::zoom_percent_text(level).c_str());
  gtk_widget_set_visible(bubble_.get(), TRUE);
  bubble_timer_ = glib::Source();
  if (!pointer_in_bubble_)
    bubble_timer_ = glib::Source(g_timeout_add(kBubbleMilliseconds, on_bubble_time, this));
}

void PageOverlays::pointer_in_bubble(bool inside) {
  pointer_in_bubble_ = inside;
  bubble_timer_ = glib::Source();
  // The pointer's leaving gives the person the whole time again to read the new level.
  if (!inside && gtk_widget_get_visible(bubble_.get()))
    bubble_timer_ = glib::Source(g_timeout_add(kBubbleMilliseconds, on_bubble_time, this));
}

void PageOverlays::on_load_progress(WebKitWebView*, GParamSpec*, gpointer self) {
  static_cast<PageOverlays*>(self)->update_load_line();
}

void PageOverlays::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* overlays = static_cast<PageOverlays*>(self);
  // The link under the pointer belonged to the page that is going; the new page's hit test comes
  // with the pointer's next move.
  if (event == WEBKIT_LOAD_COMMITTED)
    gtk_widget_set_visible(overlays->link_.get(), FALSE);
  overlays->update_load_line();
}

void PageOverlays::on_mouse_target(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self) {
  const bool link = webkit_hit_test_result_context_is_link(hit) != FALSE;
  static_cast<PageOverlays*>(self)->show_link(link ? webkit_hit_test_result_get_link_uri(hit)
                                                   : nullptr);
}

void PageOverlays::on_reset(GtkButton*, gpointer self) {
  // A copy: the reset reaches every window, this one's bubble included.
  std::function<void()> reset = static_cast<PageOverlays*>(self)->reset_zoom_;
  if (reset)
    reset();
}

gboolean PageOverlays::on_bubble_time(gpointer self) {
  auto* overlays = static_cast<PageOverlays*>(self);
  overlays->bubble_timer_.reset();
  gtk_widget_set_visible(overlays->bubble_.get(), FALSE);
  return G_SOURCE_REMOVE;
}

#ifdef VELLUMO_GTK4
void PageOverlays::on_view_left(GtkEventControllerMotion*, gpointer self) {
  static_cast<PageOverlays*>(self)->show_link(nullptr);
}

void PageOverlays::on_bubble_entered(GtkEventControllerMotion*, double, double, gpointer self) {
  static_cast<PageOverlays*>(self)->pointer_in_bubble(true);
}

void PageOverlays::on_bubble_left(GtkEventControllerMotion*, gpointer self) {
  static_cast<PageOverlays*>(self)->pointer_in_bubble(false);
}
#else
gboolean PageOverlays::on_view_left(GtkWidget*, GdkEventCrossing* event, gpointer self) {
  // Into a child window of the view's own the pointer is still over the page.
  if (event->detail != GDK_NOTIFY_INFERIOR)
    static_cast<PageOverlays*>(self)->show_link(nullptr);
  return FALSE;
}

gboolean PageOverlays::on_bubble_crossing(GtkWidget*, GdkEventCrossing* event, gpointer self) {
  // Between the bubble and its button the pointer stays over the bubble.
  if (event->detail != GDK_NOTIFY_INFERIOR)
    static_cast<PageOverlays*>(self)->pointer_in_bubble(event->type == GDK_ENTER_NOTIFY);
  return FALSE;
}
#endif

}  // namespace vellumo::shell::gtk
