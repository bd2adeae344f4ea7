/*
 * Tests for the application context built from the embedded assets. The first test checks the
 * identity and package fields that context_worker fills in. The next two check the single window,
 * the host settings, the default icon and the bridge scripts that build_app_context produces. The
 * last checks which version strings parse_semantic_version accepts and which it refuses. The
 * bridge scripts are compared with the script files in the source tree, so the build must define
 * the source directory for these tests to run.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "context_test_support.hpp"
#include "host/app_context.hpp"

namespace {

using context_test::as_string;
using context_test::read_bytes;

TEST(AppContext, IdentityAndPackage) {
  auto context = host::context_worker(host::embedded_assets());
  EXPECT_EQ(context.product_name, "Nolt Bootstrapper");
  EXPECT_EQ(context.version, "1.0.0-beta");
  EXPECT_EQ(context.semantic_version, (host::SemanticVersion{1, 0, 0, "beta", ""}));
  EXPECT_EQ(context.identifier, "com.nolt.bootstrapper");
  EXPECT_EQ(context.identifier.size(), 21u);
  EXPECT_EQ(context.package.product_name, "Nolt Bootstrapper");
  EXPECT_EQ(context.package.version, "1.0.0-beta");
  // The package's parsed version must equal the context's own, so the two copies of the version
  // cannot drift apart.
  EXPECT_EQ(context.package.semantic_version, context.semantic_version);
  EXPECT_EQ(context.package.authors, "Nolt");
  EXPECT_EQ(context.package.description, "Nolt installer and updater");
  EXPECT_EQ(context.package.name, "nolt-bootstrapper");
  EXPECT_EQ(context.frontend_folder, "../ui");
  EXPECT_EQ(context.bundle_icons, std::vector<std::string>{"icons/icon.ico"});
  // A pointer comparison: the context must refer to the very asset store it was built from, not to
  // a copy.
  EXPECT_EQ(context.assets, &host::embedded_assets());
}

TEST(AppContext, TheOneWindowMain) {
  auto context = host::build_app_context(host::embedded_assets());
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& window = context.windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Nolt Bootstrapper");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.width, 420);
  EXPECT_EQ(window.height, 520);
  EXPECT_TRUE(window.center);
  EXPECT_FALSE(window.resizable);
  EXPECT_FALSE(window.decorations);
  // The fourth component, 255, makes the window background fully opaque, which fits a window with
  // no decorations and no transparency.
  EXPECT_EQ(window.background_color, (host::Color{11, 14, 17, 255}));
  for (bool on :
       {window.create, window.visible, window.focus, window.focusable, window.closable,
        window.maximizable, window.minimizable, window.shadow, window.drag_drop_enabled}) {
    EXPECT_TRUE(on);
  }
  for (bool off : {window.fullscreen, window.maximized, window.transparent, window.always_on_top,
                   window.always_on_bottom, window.skip_taskbar, window.content_protected,
                   window.visible_on_all_workspaces}) {
    EXPECT_FALSE(off);
  }
  EXPECT_FALSE(window.devtools);
  EXPECT_FALSE(window.theme);
}

TEST(AppContext, HostSettingsIconAndBridgeScripts) {
  auto context = host::build_app_context(host::embedded_assets());
  const auto& settings = context.settings;
  EXPECT_TRUE(settings.global_bridge);
  EXPECT_FALSE(settings.content_security_policy);
  EXPECT_FALSE(settings.freeze_prototype);
  EXPECT_FALSE(settings.isolated_bridge);
  EXPECT_FALSE(settings.user_file_protocol);
  EXPECT_FALSE(settings.tray_icon);
  EXPECT_FALSE(settings.own_menu);
  EXPECT_EQ(settings.plugin_config_json, "{}");
  // The web view data folder is named after the identifier.
  EXPECT_EQ(settings.web_view_data_folder_name, "com.nolt.bootstrapper");

  ASSERT_TRUE(context.default_window_icon);
  // 32 pixels is the size decode_icon picks from the icon file when no other size is requested;
  // the icon tests check that choice.
  EXPECT_EQ(context.default_window_icon->width, 32u);

  // The compared scripts are read from disk at test time, so a changed bridge file fails this test
  // until the embedded copy is rebuilt.
  const std::filesystem::path bridge = std::filesystem::path(NOLT_SOURCE_DIR) / "src/host/bridge";
  EXPECT_EQ(context.bridge_scripts.core, as_string(read_bytes(bridge / "core.js")));
  EXPECT_EQ(context.bridge_scripts.dialog, as_string(read_bytes(bridge / "dialog.js")));
  // Without this check, two empty strings would also compare equal, for example when a file cannot
  // be read.
  EXPECT_FALSE(context.bridge_scripts.core.empty());
}

// The accepted and refused forms follow Semantic Versioning. Build metadata may have leading zeros
// ("007"), and so may an alphanumeric pre-release identifier ("0a"). Numeric parts may not:
// "01.0.0" and "1.0.0-01" are refused. Empty identifiers ("a..b", a trailing "-" or "+"),
// non-digits, a negative part, whitespace and a part too large for the number type are all
// refused.
TEST(SemanticVersion, ParsesAndRefuses) {
  const std::pair<std::string, host::SemanticVersion> good[] = {
      {"1.0.0-beta", {1, 0, 0, "beta", ""}}, {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},    {"1.2.3-rc.1+build.5", {1, 2, 3, "rc.1", "build.5"}},
      {"1.2.3+007", {1, 2, 3, "", "007"}},   {"1.2.3-0a.x-y", {1, 2, 3, "0a.x-y", ""}},
  };
  for (const auto& [text, version] : good) {
    auto parsed = host::parse_semantic_version(text);
    // The parser's error text is printed only when parsing fails, naming the input that broke.
    ASSERT_TRUE(parsed) << text << ": " << parsed.error();
    EXPECT_EQ(*parsed, version) << text;
  }
  for (std::string bad :
       {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0-a..b", "1.0.0+", "1.0.x",
        "1.-1.0", "1.0.0-be ta", "99999999999999999999.0.0", " 1.0.0"}) {
    EXPECT_FALSE(host::parse_semantic_version(bad)) << bad;
  }
}

}  // namespace
