// The compiled-in configuration record.
#include "app_config.h"

namespace orvane {

namespace {

// Fills the configuration record with fixed values. The window opened at start and those opened
// later share one base record, so a default changed here reaches both unless page_window_config
// overrides it.
WindowConfig main_window() {
  WindowConfig w;
  w.label = "main";
  w.page = "index.html";
  w.title = "Orvane";
  w.width = 1200;
  w.height = 800;
  w.zoom_keys = true;
  return w;
}

}  // namespace

AppConfig app_config() {
  AppConfig c;
  c.product_name = "Orvane";
  c.version = "0.1.0";
  c.identifier = "com.quelt.app";
  c.app_scheme = "host";
  c.app_host = "localhost";
  c.asset_scheme = "asset";
  c.front_end_dir = "../src";
  c.windows = {main_window()};
  c.security.asset_access = true;
  c.security.asset_allow = {"**", "\\\\*\\**"};
  c.security.bridge_global = "__HOST__";
  c.icon = window_icon();
  return c;
}

WindowConfig page_window_config(std::string label, std::string page, std::string title, int width, int height) {
  // Settings not assigned below keep the main window's values; width and height are passed on as
  // given.
  WindowConfig w = main_window();
  w.label = std::move(label);
  w.page = std::move(page);
  w.title = std::move(title);
  w.width = width;
  w.height = height;
  w.zoom_keys = false;
  return w;
}

}  // namespace orvane
