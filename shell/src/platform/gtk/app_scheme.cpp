// One request: parse the address, take the four-step lookup of the file table,
// decompress, and answer with Content-Type and Content-Security-Policy in the
// header set (set_http_headers replaces the whole set, so both go in there).
// Other hosts of the scheme get a 404.
#include "app_scheme.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "content_type.h"
#include "gobject_ptr.h"
#include "scheme_response.h"

namespace orvane::gtk {

namespace {

void finish(WebKitURISchemeRequest* request, std::string body, const std::string& type, int status,
            const std::string& policy) {
  HeaderList headers{{"X-Content-Type-Options", "nosniff"}};
  if (!policy.empty()) headers.emplace_back("Content-Security-Policy", policy);
  finish_scheme_request(request, std::move(body), type, status, headers);
}

// The decoded path of an address of our origin, or nothing.
bool request_path(const char* uri, const std::string& expected_host, std::string& path) {
  GError* error = nullptr;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, &error);
  if (!parsed) {
    g_clear_error(&error);
    return false;
  }
  const char* host = g_uri_get_host(parsed);
  const bool ours = host && expected_host == host;
  path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  return ours;
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& host = *static_cast<GtkHost*>(data);
  const AppContext& ctx = host.app.context();
  std::string path;
  const bool ours = request_path(webkit_uri_scheme_request_get_uri(request), ctx.config.app_host, path);
  auto index = ours ? ctx.files.resolve(path) : std::nullopt;
  if (!index) {
    finish(request, "Not Found", "text/plain; charset=utf-8", 404, {});
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  std::string body;
  try {
    body = ctx.files.decompress(*index);
  } catch (const std::exception& e) {
    finish(request, e.what(), "text/plain; charset=utf-8", 500, {});
    return;
  }
  const std::string_view served = ctx.files.path_at(*index);
  if (host.trace_files) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::fprintf(stderr, "orvane-serve %.*s %zu %lld\n", int(served.size()), served.data(), body.size(),
                 static_cast<long long>(us.count()));
  }
  finish(request, std::move(body), content_type_for(served), 200, ctx.content_policy);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, GtkHost& host) {
  webkit_web_context_register_uri_scheme(context, host.app.context().config.app_scheme.c_str(), on_request, &host,
                                         nullptr);
}

}  // namespace orvane::gtk
