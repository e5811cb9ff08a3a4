// Website data lives in the XDG data and cache folders (or ORVANE_DATA_DIR's
// "data" and "cache" for tests), so storage survives a restart.
#include "web_context.h"

#include <cstdlib>
#include <string>

#include "app_scheme.h"
#include "asset_scheme.h"
#include "automation.h"

namespace orvane::gtk {

namespace {

// Assembles the host's WebKit context. The data and cache folders are chosen first, because the
// data manager takes them at construction. The context is then created around that manager, and
// the schemes and optional automation are set up on it before the caller receives it.
struct DataDirs {
  std::string data, cache;
};

DataDirs website_data_dirs(const std::string& product) {
  // An empty ORVANE_DATA_DIR counts as unset and falls through to the XDG folders.
  if (const char* base = std::getenv("ORVANE_DATA_DIR"); base && *base)
    return {std::string(base) + "/data", std::string(base) + "/cache"};
  GCharPtr data(g_build_filename(g_get_user_data_dir(), product.c_str(), nullptr));
  GCharPtr cache(g_build_filename(g_get_user_cache_dir(), product.c_str(), nullptr));
  return {data.get(), cache.get()};
}

}  // namespace

WebKitWebContext* make_web_context(GtkHost& host) {
  const AppConfig& config = host.app.context().config;
  DataDirs dirs = website_data_dirs("orvane");
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", dirs.data.c_str(), "base-cache-directory", dirs.cache.c_str(), nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data.get());
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The sandbox is turned on only where bwrap is executable at this path; it has to be set before
  // the first web process starts.
  if (g_file_test("/usr/bin/bwrap", G_FILE_TEST_IS_EXECUTABLE)) webkit_web_context_set_sandbox_enabled(context, TRUE);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, config.app_scheme.c_str());
  register_app_scheme(context, host);
  register_asset_scheme(context, host);
  if (host.automation) enable_automation(context, host);
  return context;
}

}  // namespace orvane::gtk
