/*
 * Tests for command permissions. The first test checks the permission list that build_app_context
 * resolves for the program. Others check the verdicts of check_command, and its refusal texts, by
 * window label, page origin and command key. The rest check resolve_permissions and the two
 * parsers on a small inline catalogue and on broken input. Keys of the form "plugin:command" need
 * a grant. Keys without a colon are the program's own commands: any local page may call them,
 * whatever its window, and no remote page may. Refusals win over grants.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "host/app_context.hpp"
#include "host/permissions.hpp"

namespace {

using host::PageOrigin;

const host::PermissionList& program_list() {
  // The static local builds the context once, on first use, and every test shares that one list.
  static const host::AppContext context = host::build_app_context(host::embedded_assets());
  return context.permissions;
}

TEST(PermissionList, GrantsTheNinetySevenCommandsToWindowMainLocally) {
  const auto& list = program_list();
  EXPECT_TRUE(list.denied.empty());
  ASSERT_EQ(list.granted.size(), 97u);
  std::map<std::string, int> per_plugin;
  std::set<std::string> keys;
  for (const auto& entry : list.granted) {
    EXPECT_TRUE(entry.local) << entry.key;
    EXPECT_EQ(entry.windows, std::vector<std::string>{"main"}) << entry.key;
    keys.insert(entry.key);
    // The part before the first ':' names the plugin; the per-plugin counts below add up to 97.
    per_plugin[entry.key.substr(0, entry.key.find(':'))]++;
  }
  // The set has as many keys as the list has entries, so no key is granted twice.
  EXPECT_EQ(keys.size(), 97u);
  const std::map<std::string, int> expected = {
      {"app", 8},  {"dialog", 3},    {"event", 4}, {"image", 5},   {"menu", 22},
      {"path", 8}, {"resources", 1}, {"tray", 12}, {"webview", 4}, {"window", 30}};
  EXPECT_EQ(per_plugin, expected);
  for (std::string key :
       {"window:start_dragging", "window:close", "window:internal_toggle_maximize", "event:listen",
        "dialog:open", "app:host_version", "menu:set_as_windows_menu_for_nsapp",
        "tray:set_icon_with_as_template", "webview:internal_toggle_devtools",
        "path:resolve_directory"}) {
    EXPECT_TRUE(keys.contains(key)) << key;
  }
}

TEST(PermissionCheck, Table) {
  struct Case {
    std::string window;
    PageOrigin origin;
    std::string key;
    bool allowed;
  };
  // For window main, only the granted keys pass: window:title does, window:minimize and dialog:ask
  // do not. Labels are case-sensitive ("Main"). A key with an empty plugin or command part is
  // refused. Any remote page is refused even for a granted key.
  const Case table[] = {
      {"main", PageOrigin::local, "event:listen", true},
      {"main", PageOrigin::local, "dialog:open", true},
      {"main", PageOrigin::local, "window:start_dragging", true},
      {"main", PageOrigin::local, "window:internal_toggle_maximize", true},
      {"main", PageOrigin::local, "window:close", true},
      {"main", PageOrigin::local, "window:title", true},
      {"main", PageOrigin::local, "window:minimize", false},
      {"main", PageOrigin::local, "window:set_size", false},
      {"main", PageOrigin::local, "window:set_title", false},
      {"main", PageOrigin::local, "window:set_position", false},
      {"main", PageOrigin::local, "webview:set_webview_zoom", false},
      {"main", PageOrigin::local, "dialog:ask", false},
      {"main", PageOrigin::local, "nothing:here", false},
      {"main", PageOrigin::local, "window:", false},
      {"main", PageOrigin::local, ":close", false},
      {"Main", PageOrigin::local, "window:close", false},
      {"other", PageOrigin::local, "event:listen", false},
      {"", PageOrigin::local, "dialog:open", false},
      {"main", PageOrigin::remote, "event:listen", false},
      {"main", PageOrigin::remote, "window:close", false},
      // The program's own commands are not in the list; every local page may call them.
      {"main", PageOrigin::local, "get_config", true},
      {"main", PageOrigin::local, "quit_app", true},
      {"other", PageOrigin::local, "start_install", true},
      {"main", PageOrigin::local, "holds_install", true},
      {"main", PageOrigin::remote, "holds_install", false},
      {"main", PageOrigin::local, "no_such_command", true},  // the handler refuses it
      {"main", PageOrigin::remote, "quit_app", false},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.window + " " + (c.origin == PageOrigin::local ? "local " : "remote ") + c.key);
    auto verdict = host::check_command(program_list(), c.window, c.origin, c.key);
    EXPECT_EQ(verdict.has_value(), c.allowed);
    if (!verdict) {
      // Every refusal, whatever its reason, starts with the key followed by " not allowed".
      EXPECT_TRUE(verdict.error().starts_with(c.key + " not allowed")) << verdict.error();
    }
  }
}

TEST(PermissionCheck, RefusalsSayWhy) {
  auto other_window =
      host::check_command(program_list(), "other", PageOrigin::local, "window:close");
  ASSERT_FALSE(other_window);
  EXPECT_EQ(other_window.error(),
            "window:close not allowed: no permission grants it to window \"other\"");
  auto remote = host::check_command(program_list(), "main", PageOrigin::remote, "window:close");
  ASSERT_FALSE(remote);
  EXPECT_EQ(remote.error(),
            "window:close not allowed: the calling page was not served by the program");
}

// The window group is built in and has its own standard set, title. The dialog group's standard
// set is open.
const char* CATALOGUE = R"({
  "builtInGroups": ["window"],
  "groups": [
    {"group": "window", "commands": ["close", "set_title", "title"], "standardSet": ["title"]},
    {"group": "dialog", "commands": ["open", "ask"], "standardSet": ["open"]}
  ]})";

host::WindowGrants grants_for(std::vector<std::string> windows, std::vector<std::string> sets,
                              std::vector<std::string> commands,
                              std::vector<std::string> refused = {}) {
  // The fields are filled in declaration order, and the leading flag is always set to true.
  return {true, std::move(windows), std::move(sets), std::move(commands), std::move(refused)};
}

// The "built-in" set grants the built-in groups' standard sets, here window:title. So granted
// holds window:title, window:close and dialog:ask. The refusal of window:close still wins when
// checked. "tool-*" matches "tool-", so "*" may match nothing, but it does not match "main".
// dialog:open is not granted because "built-in" covers only the window group.
TEST(PermissionResolution, RefusalsWinAndPatternsMatchLabels) {
  auto manifests = host::parse_permission_manifests(CATALOGUE);
  ASSERT_TRUE(manifests) << manifests.error();
  auto list = host::resolve_permissions(
      *manifests,
      grants_for({"tool-*"}, {"built-in"}, {"window:close", "dialog:ask"}, {"window:close"}));
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->granted.size(), 3u);
  EXPECT_TRUE(host::check_command(*list, "tool-1", PageOrigin::local, "window:title"));
  EXPECT_TRUE(host::check_command(*list, "tool-", PageOrigin::local, "dialog:ask"));
  EXPECT_FALSE(host::check_command(*list, "main", PageOrigin::local, "window:title"));
  EXPECT_FALSE(host::check_command(*list, "tool-1", PageOrigin::local, "dialog:open"));
  auto denied = host::check_command(*list, "tool-1", PageOrigin::local, "window:close");
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error(), "window:close not allowed: denied to window \"tool-1\"");
}

TEST(PermissionResolution, GroupSetsGrantTheirOwnStandardSet) {
  auto manifests = host::parse_permission_manifests(CATALOGUE);
  ASSERT_TRUE(manifests);
  // A set named after a group grants only that group's standard set, here dialog:open, and not
  // dialog:ask.
  auto list = host::resolve_permissions(*manifests, grants_for({"main"}, {"dialog"}, {}));
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->granted.size(), 1u);
  EXPECT_EQ(list->granted.front().key, "dialog:open");
}

TEST(PermissionResolution, UnknownGrantsAreErrors) {
  auto manifests = host::parse_permission_manifests(CATALOGUE);
  ASSERT_TRUE(manifests);
  const host::WindowGrants bad[] = {
      grants_for({"main"}, {}, {"window:minimize"}),
      grants_for({"main"}, {}, {"window"}),
      grants_for({"main"}, {}, {"nothing:close"}),
      grants_for({"main"}, {}, {"dialog:open_file"}),
      grants_for({"main"}, {"nothing"}, {}),
      grants_for({"main"}, {"window:title"}, {}),
      grants_for({"main"}, {}, {}, {"window:minimize"}),
  };
  for (const auto& grants : bad) {
    std::vector<std::string> names = grants.standard_sets;
    names.insert(names.end(), grants.commands.begin(), grants.commands.end());
    names.insert(names.end(), grants.refused.begin(), grants.refused.end());
    // Each bad case names exactly one thing, so the error text can be required to mention that
    // name.
    ASSERT_EQ(names.size(), 1u);
    auto list = host::resolve_permissions(*manifests, grants);
    ASSERT_FALSE(list) << names.front();
    EXPECT_NE(list.error().find(names.front()), std::string::npos) << list.error();
  }
}

TEST(PermissionResolution, BrokenCatalogueAndGrantsAreErrors) {
  const std::pair<const char*, const char*> catalogues[] = {
      {"[]", "is not a JSON object"},
      {"{\"builtInGroups\": [\"x\"], \"groups\": []}", "unknown built-in group x"},
      {R"({"builtInGroups": [], "groups": [{"group": "a", "commands": ["b"], "standardSet": ["c"]}]})",
       "a standard set names an unknown command c"},
      {R"({"builtInGroups": [], "groups": [{"commands": []}]})", "a group entry has no name"},
      {R"({"builtInGroups": [], "groups": [{"group": "built-in", "commands": []}]})",
       "a group is named built-in"},
  };
  for (const auto& [text, message] : catalogues) {
    auto parsed = host::parse_permission_manifests(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_NE(parsed.error().find(message), std::string::npos) << parsed.error();
  }
  // A missing localPagesOnly is refused just as false is, so the flag must be given and must be
  // true.
  const std::pair<const char*, const char*> grants[] = {
      {"{", "is not a JSON object"},
      {R"({"grants": []})", "\"grants\" is not an object"},
      {R"({"grants": {"localPagesOnly": false, "windows": [], "standardSets": [], "commands": [],
          "refused": []}})",
       "local pages only"},
      {R"({"grants": {"windows": [], "standardSets": [], "commands": [], "refused": []}})",
       "local pages only"},
      {R"({"grants": {"localPagesOnly": true, "windows": "main", "standardSets": [],
          "commands": [], "refused": []}})",
       "\"windows\" is not a list"},
      {R"({"grants": {"localPagesOnly": true, "windows": [], "standardSets": [],
          "commands": [1], "refused": []}})",
       "non-text item"},
      {R"({"grants": {"localPagesOnly": true, "windows": [], "standardSets": [], "commands": []}})",
       "\"refused\" is not a list"},
  };
  for (const auto& [text, message] : grants) {
    auto parsed = host::parse_window_grants(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_NE(parsed.error().find(message), std::string::npos) << parsed.error();
  }
}

}  // namespace
