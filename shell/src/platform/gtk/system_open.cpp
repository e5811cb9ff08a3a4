// Through GIO's default-application launcher; the address is one argument,
// never passed through a shell.
#include "system_open.h"

#include <gio/gio.h>

#include <cstdio>

namespace orvane::gtk {

void open_in_system(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::fprintf(stderr, "orvane: cannot open %s: %s\n", uri.c_str(), error ? error->message : "unknown error");
    g_clear_error(&error);
  }
}

}  // namespace orvane::gtk
