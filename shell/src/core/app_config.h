// The host configuration record, fixed at build time: product identity, the
// windows opened at start, security settings, the window icon and where the
// front end comes from. generate_app_context puts it into the app context.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct WindowConfig {
  std::string label;
  std::string page;   // relative to the app origin
  std::string title;
  int width = 0;      // logical pixels
  int height = 0;
  bool zoom_keys = false;  // Ctrl with plus/minus/zero and Ctrl with the wheel
  bool drop_events = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool centered = false, maximized = false, fullscreen = false, transparent = false;
  bool always_on_top = false, always_on_bottom = false, skip_taskbar = false, private_browsing = false;
  bool decorations = true, shadow = true, visible = true, focused = true;
};

struct SecurityConfig {
  bool asset_access = true;                // local files through the asset scheme
  std::vector<std::string> asset_allow;    // glob patterns
  std::vector<std::string> asset_deny;
  std::string bridge_global;               // window.<name>
};

struct WindowIcon {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4, row by row
};

struct AppConfig {
  std::string product_name, version, identifier;
  std::string app_scheme, app_host;  // pages are served from app_scheme://app_host/
  std::string asset_scheme;
  std::string front_end_dir;         // relative to shell/, embedded at build time
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  WindowIcon icon;

  std::string app_origin() const { return app_scheme + "://" + app_host; }
};

// The record this program was built with.
AppConfig app_config();

// New windows the page opens: the main window's settings with the zoom keys off.
WindowConfig page_window_config(std::string label, std::string page, std::string title, int width, int height);

// The 32 x 32 RGBA window icon.
WindowIcon window_icon();

}  // namespace orvane
