// The client on an accessibility bus, as a screen reader walks it: the session runs the bus
// launcher of at-spi2-core, and a pyatspi script prints the tree of every application on it.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "harness/deadline.h"

#ifndef VELLUMO_E2E_A11Y_TREE
#error "VELLUMO_E2E_A11Y_TREE must name the script that prints the accessibility tree"
#endif

namespace vellumo::e2e {
namespace {

struct Node {
  int depth = 0;
  std::string role;
  std::string name;
};

// The script's lines: two spaces of indentation per level, then "role<TAB>name".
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
    nodes.push_back(
        {static_cast<int>(indent / 2), line.substr(indent, tab - indent), line.substr(tab + 1)});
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

class AccessibilityTest : public ClientTest {
 protected:
  // The session's default keeps GTK off any accessibility bus; here it is the point.
  void configure_session(SessionOptions& options) override {
    options.extra_env.push_back("GTK_A11Y");
    options.extra_env.push_back("NO_AT_BRIDGE");
  }

  // Starts the session's accessibility bus; its address, as a desktop session would publish it.
  Result<std::string> start_accessibility_bus() {
    auto launcher = session_->launch("at-spi-bus-launcher",
                                     {"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"});
    if (!launcher) {
      return fail(launcher.error());
    }
    std::string address;
    std::string last;
    poll_until(
        [&] {
          auto reply =
              session_->run({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                             "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
          if (!reply || !reply->status.exited_with(0)) {
            last = reply ? reply->err : reply.error().message;
            return false;
          }
          const auto open = reply->out.find("string \"");
          const auto close = reply->out.rfind('"');
          if (open == std::string::npos || close <= open + 8) {
            return false;
          }
          address = reply->out.substr(open + 8, close - open - 8);
          return true;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(100));
    if (address.empty()) {
      return fail("no accessibility bus: " + last);
    }
    return address;
  }
};

TEST_F(AccessibilityTest, ScreenReaderFindsTheWindowAndItsMenuBar) {
  auto address = start_accessibility_bus();
  ASSERT_TRUE(address) << address.error().message;
  // GTK 4.8 on X11 looks for the bus in the environment or on the root window, where a desktop
  // session's launcher puts it; this session has no such desktop, so it hands the address on.
  ASSERT_NO_FATAL_FAILURE(launch_client({"AT_SPI_BUS_ADDRESS=" + *address}));
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));

  const std::string app_id = application_id();
  const std::string title = "Vellumo";
  std::vector<Node> nodes;
  std::size_t app = std::string::npos;
  std::size_t frame = std::string::npos;
  std::size_t menu_bar = std::string::npos;
  std::string text;
  poll_until(
      [&] {
        // Debian's python3, which has python3-pyatspi, whatever python a developer's PATH prefers.
        auto tree = session_->run({"/usr/bin/python3", VELLUMO_E2E_A11Y_TREE});
        if (!tree || !tree->status.exited_with(0)) {
          text = tree ? tree->out + tree->err : tree.error().message;
          return false;
        }
        text = tree->out;
        nodes = parse_tree(text);
        app = nodes.empty() ? std::string::npos : find_below(nodes, 0, "application", &app_id);
        frame = app == std::string::npos ? app : find_below(nodes, app, "frame", &title);
        menu_bar = frame == std::string::npos ? frame : find_below(nodes, frame, "menu bar");
        return menu_bar != std::string::npos;
      },
      kPageTimeout, std::chrono::milliseconds(500));
  std::ofstream(session_->artifacts() / "accessibility-tree.txt") << text;

  ASSERT_NE(app, std::string::npos) << "the client is not on the bus:\n" << text;
  ASSERT_NE(frame, std::string::npos) << "no window \"Vellumo\" in the client:\n" << text;
  ASSERT_NE(menu_bar, std::string::npos) << "no menu bar in the window:\n" << text;
  EXPECT_EQ(child_names(nodes, menu_bar),
            (std::vector<std::string>{"Vellumo", "Navigation", "Bearbeiten", "Fenster"}))
      << text;
}

}  // namespace
}  // namespace vellumo::e2e
