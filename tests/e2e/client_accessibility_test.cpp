// The client on an accessibility bus, as a screen reader walks it: the session runs the bus
// launcher of at-spi2-core, and pyatspi scripts print the tree of every application on it and the
// focus events a screen reader announces.
//
// Whether the page reaches a screen reader depends on the toolkit. GTK 3 embeds the web process's
// objects below the web view in the window's tree; GTK 4 can only from 4.14 on (its AT-SPI
// socket), and before that the web view is a leaf and the page is silent. The page's cases state
// what the build's toolkit gives, so that the day GTK 4 embeds the page the GTK 4 build says so.

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "accessibility_bus.h"
#include "client_fixture.h"
#include "harness/deadline.h"

#ifndef VELLUMO_E2E_A11Y_TREE
#error "VELLUMO_E2E_A11Y_TREE must name the script that prints the accessibility tree"
#endif
#ifndef VELLUMO_E2E_A11Y_FOCUS
#error "VELLUMO_E2E_A11Y_FOCUS must name the script that prints the focus events"
#endif
#ifndef VELLUMO_E2E_TOOLKIT
#error "VELLUMO_E2E_TOOLKIT must name the toolkit the client is built for: gtk4 or gtk3"
#endif

namespace vellumo::e2e {
namespace {

constexpr std::string_view kToolkit = VELLUMO_E2E_TOOLKIT;
static_assert(kToolkit == "gtk3" || kToolkit == "gtk4");

// On GTK 3 the page's objects are in the tree by the first walk after the page shows; this is many
// times that, and what a GTK 4 build waits before it calls the page missing.
constexpr auto kPageTreeWindow = std::chrono::seconds(10);
// The web process sends a focus event as the focus moves, before the page's own report of it.
constexpr auto kAnnounceTimeout = std::chrono::seconds(5);
// The focus listener ends with the session; this bounds it should the session fail to end it.
constexpr const char* kListenerSeconds = "170";

struct Node {
  int depth = 0;
  std::string role;
  std::string name;
  std::string text;  // an object's own text (a paragraph's), empty for most
};

// The script's lines: two spaces of indentation per level, then "role<TAB>name", then for objects
// with text of their own "<TAB>text".
std::vector<Node> parse_tree(const std::string& text) {
  std::vector<Node> nodes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const auto indent = line.find_first_not_of(' ');
    const auto tab = line.find('\t');
    if (indent == std::string::npos || tab == std::string::npos || tab < indent) {
      continue;
    }
    const auto second_tab = line.find('\t', tab + 1);
    Node node{static_cast<int>(indent / 2), line.substr(indent, tab - indent),
              line.substr(tab + 1, second_tab == std::string::npos ? std::string::npos
                                                                   : second_tab - tab - 1),
              ""};
    if (second_tab != std::string::npos) {
      node.text = line.substr(second_tab + 1);
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

// The first node with this role (and name, when given) below nodes[parent], or npos.
std::size_t find_below(const std::vector<Node>& nodes, std::size_t parent, const std::string& role,
                       const std::string* name = nullptr) {
  for (std::size_t i = parent + 1; i < nodes.size() && nodes[i].depth > nodes[parent].depth; ++i) {
    if (nodes[i].role == role && (name == nullptr || nodes[i].name == *name)) {
      return i;
    }
  }
  return std::string::npos;
}

std::vector<std::string> child_names(const std::vector<Node>& nodes, std::size_t parent) {
  std::vector<std::string> names;
  for (std::size_t i = parent + 1; i < nodes.size() && nodes[i].depth > nodes[parent].depth; ++i) {
    if (nodes[i].depth == nodes[parent].depth + 1) {
      names.push_back(nodes[i].name);
    }
  }
  return names;
}

std::size_t descendant_count(const std::vector<Node>& nodes, std::size_t parent) {
  std::size_t count = 0;
  for (std::size_t i = parent + 1; i < nodes.size() && nodes[i].depth > nodes[parent].depth; ++i) {
    ++count;
  }
  return count;
}

// A page of the service's own origin (so that it stays in the client) with one of each kind of
// object a screen reader reads, in this order. The focusable ones report to the service when they
// get the focus, so that a test knows where Tab went whatever the accessibility bus says.
const std::string kPageTitle = "Neue Nachricht";
const std::string kHeading = "Nachricht an das Team";
const std::string kParagraph = "Betreff und Text gehen an alle im Team.";
const std::string kLink = "Alle Nachrichten";
const std::string kField = "Betreff";
const std::string kButton = "Senden";
const std::string kFocusReport = "focus";

struct PageObject {
  std::string role;  // as AT-SPI names it
  std::string name;
  std::string text;      // the object's own text, checked when not empty
  std::string focus_id;  // the element's id, for those Tab reaches, in Tab's order
};

const std::vector<PageObject>& page_objects() {
  static const std::vector<PageObject> objects = {
      {"heading", kHeading, "", ""},
      {"paragraph", "", kParagraph, ""},
      {"link", kLink, "", "link"},
      {"entry", kField, "", "field"},
      {"push button", kButton, "", "button"},
  };
  return objects;
}

std::string page_html() {
  const std::string report = std::string(demo::paths::kReport) + "?kind=" + kFocusReport;
  return "<!doctype html><html lang=de><head><meta charset=utf-8><title>" + kPageTitle +
         "</title></head><body style='margin:0;background:#fff;font:20px sans-serif'>"
         "<div style='height:24px;background:" +
         demo::css_hex(demo::colours::kDashboard) + "'></div><h1>" + kHeading + "</h1><p>" +
         kParagraph + "</p><p><a id=link href='" + std::string(demo::paths::kLinks) + "'>" + kLink +
         "</a></p><p><label for=field>" + kField +
         "</label> <input id=field type=text></p><p><button id=button type=button>" + kButton +
         "</button></p><script>for (const id of ['link', 'field', 'button'])"
         " document.getElementById(id).addEventListener('focus', () => fetch('" +
         report + "&result=' + id));</script></body></html>";
}

// A walk of the whole bus and where the client's window is in it.
struct Tree {
  std::string text;  // the script's output, or what went wrong
  std::vector<Node> nodes;
  std::size_t app = std::string::npos;
  std::size_t frame = std::string::npos;
  std::size_t menu_bar = std::string::npos;
};

// Where each of the page's objects is below `below` (npos for the missing ones), in page order.
std::vector<std::size_t> find_page_objects(const Tree& tree, std::size_t below) {
  std::vector<std::size_t> found;
  for (const auto& object : page_objects()) {
    std::size_t at = std::string::npos;
    if (below != std::string::npos) {
      for (std::size_t i = below + 1;
           i < tree.nodes.size() && tree.nodes[i].depth > tree.nodes[below].depth; ++i) {
        const Node& n = tree.nodes[i];
        if (n.role == object.role && n.name == object.name &&
            (object.text.empty() || n.text == object.text)) {
          at = i;
          break;
        }
      }
    }
    found.push_back(at);
  }
  return found;
}

bool all_found(const std::vector<std::size_t>& found) {
  for (auto at : found) {
    if (at == std::string::npos) {
      return false;
    }
  }
  return true;
}

bool any_found(const std::vector<std::size_t>& found) {
  for (auto at : found) {
    if (at != std::string::npos) {
      return true;
    }
  }
  return false;
}

// One line of the focus script: an object that got the focus, as a screen reader is told.
struct FocusEvent {
  std::string type;
  std::string role;
  std::string name;
  std::string application;
  std::string pid;
};

std::vector<FocusEvent> parse_focus_events(const std::string& text) {
  std::vector<FocusEvent> events;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, '\t')) {
      fields.push_back(field);
    }
    if (fields.size() == 5) {
      events.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
  }
  return events;
}

bool names(const FocusEvent& event, const PageObject& object) {
  return event.role == object.role && event.name == object.name;
}

class AccessibilityTest : public ClientTest {
 protected:
  // The session's default keeps GTK off any accessibility bus; here it is the point.
  void configure_session(SessionOptions& options) override {
    options.extra_env.push_back("GTK_A11Y");
    options.extra_env.push_back("NO_AT_BRIDGE");
  }

  Result<std::string> start_accessibility_bus() { return e2e::start_accessibility_bus(*session_); }

  enum class Listen { kNothing, kFocus };

  // Starts the bus (and the focus listener, when asked) and the client on it, showing the page of
  // page_html().
  void launch_on_bus_with_page(Listen listen = Listen::kNothing) {
    auto address = start_accessibility_bus();
    ASSERT_TRUE(address) << address.error().message;
    bus_address_ = *address;
    if (listen == Listen::kFocus) {
      ASSERT_NO_FATAL_FAILURE(start_focus_listener());
    }
    service_->set_page_override(std::string(demo::paths::kDashboard), page_html());
    ASSERT_NO_FATAL_FAILURE(launch_on_bus());
  }

  void launch_on_bus() {
    // GTK on X11 looks for the bus in the environment or on the root window, where a desktop
    // session's launcher puts it; this session has no such desktop, so it hands the address on.
    ASSERT_NO_FATAL_FAILURE(launch_client({"AT_SPI_BUS_ADDRESS=" + bus_address_}));
    auto top = wait_for_page(demo::colours::kDashboard, "page");
    ASSERT_TRUE(top) << top.error().message;
  }

  Tree walk_once() {
    Tree tree;
    auto run = session_->run({kPython, VELLUMO_E2E_A11Y_TREE});
    if (!run || !run->status.exited_with(0)) {
      tree.text = run ? run->out + run->err : run.error().message;
      return tree;
    }
    tree.text = run->out;
    tree.nodes = parse_tree(tree.text);
    const std::string app_id = application_id();
    const std::string title = "Vellumo";
    if (!tree.nodes.empty()) {
      tree.app = find_below(tree.nodes, 0, "application", &app_id);
    }
    if (tree.app != std::string::npos) {
      tree.frame = find_below(tree.nodes, tree.app, "frame", &title);
    }
    if (tree.frame != std::string::npos) {
      tree.menu_bar = find_below(tree.nodes, tree.frame, "menu bar");
    }
    return tree;
  }

  // Walks the bus until the client's window with its menu bar is there and `done` holds for the
  // walk, or the deadline; the last walk, also kept as artefact NAME.txt.
  Tree walk_until(const std::function<bool(const Tree&)>& done, std::chrono::milliseconds timeout,
                  const std::string& name) {
    Tree tree;
    poll_until(
        [&] {
          tree = walk_once();
          return tree.menu_bar != std::string::npos && done(tree);
        },
        timeout, std::chrono::milliseconds(500));
    std::ofstream(session_->artifacts() / (name + ".txt")) << tree.text;
    return tree;
  }

  // Starts the focus script; returns once it listens. Programs started after it know of the
  // listener from their start, so no focus event of theirs is lost to a late registration.
  void start_focus_listener() {
    auto listener =
        session_->launch("a11y-focus", {kPython, VELLUMO_E2E_A11Y_FOCUS, kListenerSeconds},
                         {"AT_SPI_BUS_ADDRESS=" + bus_address_});
    ASSERT_TRUE(listener) << listener.error().message;
    listener_ = *listener;
    const bool ready = poll_until(
        [&] { return listener_->stdout_text().rfind("ready\n", 0) == 0 || !listener_->running(); },
        std::chrono::seconds(10));
    ASSERT_TRUE(ready && listener_->running())
        << "the focus listener did not start:\n"
        << listener_->stdout_text() << listener_->stderr_text();
  }

  std::vector<FocusEvent> focus_events() const {
    return parse_focus_events(listener_->stdout_text());
  }

  // Presses Tab and waits for the page to report that `focus_id` has the focus.
  void tab_to(const std::string& focus_id) {
    const std::size_t from = service_->requests().size();
    ASSERT_TRUE(press_keys(*session_, window_, {"Tab"}));
    ASSERT_EQ(wait_for_report(kFocusReport, from, nullptr), focus_id)
        << "Tab did not move the page's focus to #" << focus_id;
  }

  std::string bus_address_;
  Process* listener_ = nullptr;
};

std::string describe(const std::vector<FocusEvent>& events) {
  std::string out;
  for (const auto& e : events) {
    out += "  " + e.type + " " + e.role + " \"" + e.name + "\" of \"" + e.application +
           "\" (process " + e.pid + ")\n";
  }
  return out.empty() ? "  nothing\n" : out;
}

TEST_F(AccessibilityTest, ScreenReaderFindsTheWindowAndItsMenuBar) {
  auto address = start_accessibility_bus();
  ASSERT_TRUE(address) << address.error().message;
  bus_address_ = *address;
  ASSERT_NO_FATAL_FAILURE(launch_on_bus());

  const Tree tree =
      walk_until([](const Tree&) { return true; }, kPageTimeout, "accessibility-tree");
  ASSERT_NE(tree.app, std::string::npos) << "the client is not on the bus:\n" << tree.text;
  ASSERT_NE(tree.frame, std::string::npos) << "no window \"Vellumo\" in the client:\n" << tree.text;
  ASSERT_NE(tree.menu_bar, std::string::npos) << "no menu bar in the window:\n" << tree.text;
  EXPECT_EQ(child_names(tree.nodes, tree.menu_bar),
            (std::vector<std::string>{"Vellumo", "Navigation", "Bearbeiten", "Fenster"}))
      << tree.text;
}

// The client's own controls beside the page (the find bar's field and its close button) are read
// by German names, never by the toolkit's class or icon names or its English defaults.
TEST_F(AccessibilityTest, TheClientsOwnControlsHaveGermanNames) {
  auto address = start_accessibility_bus();
  ASSERT_TRUE(address) << address.error().message;
  bus_address_ = *address;
  ASSERT_NO_FATAL_FAILURE(launch_on_bus());
  ASSERT_TRUE(press_keys(*session_, window_, {"ctrl+f"}));

  // The find bar, open; the download strip shows only with a download.
  const std::vector<std::string> german = {"Auf der Seite suchen", "Suche schließen"};
  auto named = [](const Tree& t, const std::string& name) {
    if (t.frame == std::string::npos)
      return false;
    for (std::size_t i = t.frame + 1;
         i < t.nodes.size() && t.nodes[i].depth > t.nodes[t.frame].depth; ++i) {
      if (t.nodes[i].name == name)
        return true;
    }
    return false;
  };
  const Tree tree = walk_until(
      [&](const Tree& t) {
        for (const auto& name : german) {
          if (!named(t, name))
            return false;
        }
        return true;
      },
      kPageTimeout, "accessibility-tree");
  ASSERT_NE(tree.frame, std::string::npos) << "no window \"Vellumo\" in the client:\n" << tree.text;
  for (const auto& name : german)
    EXPECT_TRUE(named(tree, name)) << "nothing of the window is named \"" << name << "\"";
  // What the toolkits call such controls when the program names nothing.
  for (const std::string toolkit_name :
       {"GtkSearchEntry", "GtkImage", "GtkButton", "Search", "Close", "Find"}) {
    EXPECT_FALSE(named(tree, toolkit_name))
        << "a control of the window is read as \"" << toolkit_name << "\"";
  }
  if (HasFailure())
    ADD_FAILURE() << "the walk:\n" << tree.text;
}

// GTK 3: the page's heading, paragraph, link, field and button are in the client's window, in the
// page's document, in the page's order, as a screen reader walking from the desktop finds them.
TEST_F(AccessibilityTest, Gtk3ScreenReaderFindsThePageInTheWindow) {
  if (kToolkit != "gtk3") {
    GTEST_SKIP() << "the client is built for " << kToolkit;
  }
  ASSERT_NO_FATAL_FAILURE(launch_on_bus_with_page());

  const Tree tree =
      walk_until([](const Tree& t) { return all_found(find_page_objects(t, t.frame)); },
                 kPageTimeout, "accessibility-tree");
  ASSERT_NE(tree.frame, std::string::npos) << "no window \"Vellumo\" in the client:\n" << tree.text;
  const std::size_t document = find_below(tree.nodes, tree.frame, "document web", &kPageTitle);
  ASSERT_NE(document, std::string::npos) << "no document \"" << kPageTitle << "\" in the window:\n"
                                         << tree.text;
  const std::vector<std::size_t> found = find_page_objects(tree, document);
  for (std::size_t i = 0; i < found.size(); ++i) {
    const PageObject& object = page_objects()[i];
    EXPECT_NE(found[i], std::string::npos)
        << "no " << object.role << " \"" << object.name << "\""
        << (object.text.empty() ? "" : " with text \"" + object.text + "\"")
        << " in the page's document";
    if (i > 0 && found[i] != std::string::npos && found[i - 1] != std::string::npos) {
      EXPECT_GT(found[i], found[i - 1])
          << object.role << " \"" << object.name << "\" comes before the "
          << page_objects()[i - 1].role << " it follows on the page";
    }
  }
  if (HasFailure()) {
    ADD_FAILURE() << "the walk:\n" << tree.text;
  }
}

// GTK 4 before 4.14: the web view is a leaf of the window's tree and nothing of the page is in the
// client's application, so a screen reader has nothing to read of it.
TEST_F(AccessibilityTest, Gtk4PageIsMissingFromTheWindow) {
  if (kToolkit != "gtk4") {
    GTEST_SKIP() << "the client is built for " << kToolkit;
  }
  ASSERT_NO_FATAL_FAILURE(launch_on_bus_with_page());

  // The page's tree may come after the page shows; a window that long gives it the chance.
  const Tree tree = walk_until([](const Tree& t) { return any_found(find_page_objects(t, t.app)); },
                               kPageTreeWindow, "accessibility-tree");
  ASSERT_NE(tree.menu_bar, std::string::npos) << "the client's window is not on the bus:\n"
                                              << tree.text;
  const std::vector<std::size_t> found = find_page_objects(tree, tree.app);
  ASSERT_FALSE(any_found(found))
      << "the page's accessibility tree now reaches the client's application on GTK 4: switch "
         "the default toolkit to GTK 4 for this platform, and make this test expect the page "
         "as the GTK 3 one does. The walk:\n"
      << tree.text;
  const std::string web_view = "WebKitWebView";
  const std::size_t view = find_below(tree.nodes, tree.frame, "filler", &web_view);
  ASSERT_NE(view, std::string::npos) << "no web view in the window:\n" << tree.text;
  EXPECT_EQ(descendant_count(tree.nodes, view), 0u)
      << "the web view has children now, but not the page's:\n"
      << tree.text;
}

// What a screen reader says on Tab: each of the page's focusable objects, in Tab's order, as an
// object of the client's application. The engine's web process sends these events; it is the
// application name that places them in the window a screen reader is reading.
TEST_F(AccessibilityTest, Gtk3TabOnThePageIsAnnounced) {
  if (kToolkit != "gtk3") {
    GTEST_SKIP() << "the client is built for " << kToolkit;
  }
  ASSERT_NO_FATAL_FAILURE(launch_on_bus_with_page(Listen::kFocus));

  const std::string app_id = application_id();
  std::size_t seen = 0;
  for (const auto& object : page_objects()) {
    if (object.focus_id.empty()) {
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(tab_to(object.focus_id));
    std::vector<FocusEvent> events;
    const bool announced = poll_until(
        [&] {
          events = focus_events();
          for (std::size_t i = seen; i < events.size(); ++i) {
            if (names(events[i], object) && events[i].application == app_id) {
              seen = i + 1;
              return true;
            }
          }
          return false;
        },
        kAnnounceTimeout, std::chrono::milliseconds(100));
    EXPECT_TRUE(announced) << "Tab focused #" << object.focus_id << " but no focus event of \""
                           << app_id << "\" (process " << client_->pid() << ") announced the "
                           << object.role << " \"" << object.name << "\" after the last one; "
                           << "the bus said:\n"
                           << describe(events);
  }
}

// GTK 4 before 4.14: Tab moves the page's focus and the web process announces each object, but as
// an object of no application a screen reader knows (the page is not in the window's tree), so it
// says nothing of where the focus is.
TEST_F(AccessibilityTest, Gtk4TabOnThePageIsNotAnnounced) {
  if (kToolkit != "gtk4") {
    GTEST_SKIP() << "the client is built for " << kToolkit;
  }
  ASSERT_NO_FATAL_FAILURE(launch_on_bus_with_page(Listen::kFocus));
  std::vector<PageObject> focusable;
  for (const auto& object : page_objects()) {
    if (!object.focus_id.empty()) {
      ASSERT_NO_FATAL_FAILURE(tab_to(object.focus_id));
      focusable.push_back(object);
    }
  }

  const std::string app_id = application_id();
  std::vector<FocusEvent> events;
  std::string clients;  // a page object announced as the client's
  std::size_t heard = 0;
  // Until every object was heard of, or one as the client's: events may trail the page's reports.
  poll_until(
      [&] {
        events = focus_events();
        heard = 0;
        for (const auto& object : focusable) {
          bool named = false;
          for (const auto& e : events) {
            if (names(e, object)) {
              named = true;
              if (e.application == app_id) {
                clients = object.role + " \"" + object.name + "\"";
              }
            }
          }
          heard += named ? 1 : 0;
        }
        return !clients.empty() || heard == focusable.size();
      },
      kPageTreeWindow, std::chrono::milliseconds(200));
  ASSERT_EQ(clients, "")
      << "focus events of the page's objects now reach the client's application on GTK 4: "
         "switch the default toolkit to GTK 4 for this platform, and make this test expect them "
         "as the GTK 3 one does. The bus said:\n"
      << describe(events);
  EXPECT_EQ(heard, focusable.size())
      << "the bus heard of only " << heard << " of the page's " << focusable.size()
      << " focused objects, even outside the client's application: the engine's web process "
         "announces no more, or the listener hears nothing. The bus said:\n"
      << describe(events);
}

}  // namespace
}  // namespace vellumo::e2e
