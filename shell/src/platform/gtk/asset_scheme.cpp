// One asset request: decode the path, check it against the allow and deny
// patterns and against the paths granted to the requesting window, read the
// file and answer with its content type and the CORS header that lets pages of
// the app origin fetch() it. A file outside the window's grants is served only
// when its bytes are an image the preview shows (read-only, typed by those
// bytes), so a document's pictures show wherever they lie. A query (the page's
// "t" stamp) is ignored.
#include "asset_scheme.h"

#include <string>

#include "content_type.h"
#include "gobject_ptr.h"
#include "scheme_response.h"
#include "grant.h"
#include "host_fs.h"
#include "host_path.h"
#include "host_window.h"
#include "path_grants.h"

namespace orvane::gtk {

namespace {

void finish(WebKitURISchemeRequest* request, std::string body, const std::string& type, int status,
            const std::string& origin) {
  finish_scheme_request(request, std::move(body), type, status,
                        {{"Access-Control-Allow-Origin", origin}, {"Cache-Control", "no-cache"}});
}

// The file path of an asset address, or nothing for another host or a broken address.
std::optional<std::string> asset_path(const char* uri) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
  if (!parsed) return std::nullopt;
  const char* host = g_uri_get_host(parsed);
  std::string raw = g_uri_get_path(parsed);
  const bool ours = host && std::string_view(host) == "localhost";
  g_uri_unref(parsed);
  if (!ours || raw.size() < 2) return std::nullopt;
  GCharPtr decoded(g_uri_unescape_string(raw.c_str() + 1, nullptr));  // the one encoded component
  if (!decoded || decoded.get()[0] != '/') decoded.reset(g_uri_unescape_string(raw.c_str(), nullptr));
  if (!decoded || decoded.get()[0] != '/') return std::nullopt;
  return lexically_normal(decoded.get());
}

bool allowed(const SecurityConfig& security, const std::string& path) {
  if (!security.asset_access) return false;
  for (const auto& p : security.asset_deny)
    if (glob_match(p, path)) return false;
  for (const auto& p : security.asset_allow)
    if (glob_match(p, path)) return true;
  return false;
}

// The label of the window whose page asks, or nothing.
std::optional<std::string> asking_window(GtkHost& host, WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  for (const auto& [label, window] : host.windows)
    if (window && window->view() == view) return label;
  return std::nullopt;
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& host = *static_cast<GtkHost*>(data);
  const AppConfig& config = host.app.context().config;
  const std::string origin = config.app_origin();
  auto path = asset_path(webkit_uri_scheme_request_get_uri(request));
  if (!path) return finish(request, "Not Found", "text/plain; charset=utf-8", 404, origin);
  auto window = asking_window(host, request);
  if (!allowed(config.security, *path) || !window)
    return finish(request, "Forbidden", "text/plain; charset=utf-8", 403, origin);
  if (host.app.state<PathGrants>().admits(*window, *path, PathAccess::read)) {
    auto bytes = fs_read_bytes(*path);
    if (!bytes.ok()) return finish(request, bytes.error(), "text/plain; charset=utf-8", 404, origin);
    std::string body(bytes.value().begin(), bytes.value().end());
    return finish(request, std::move(body), content_type_for(*path), 200, origin);
  }
  // Outside the window's grants: an image file the preview can show, wherever it lies,
  // typed by its bytes. Anything else (or nothing there) is refused alike.
  auto bytes = fs_read_bytes(*path);
  std::string body = bytes.ok() ? std::string(bytes.value().begin(), bytes.value().end()) : std::string();
  auto type = bytes.ok() ? image_content_type(body) : std::nullopt;
  if (!type) return finish(request, "Forbidden", "text/plain; charset=utf-8", 403, origin);
  finish(request, std::move(body), *type, 200, origin);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, GtkHost& host) {
  const std::string& scheme = host.app.context().config.asset_scheme;
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, &host, nullptr);
}

}  // namespace orvane::gtk
