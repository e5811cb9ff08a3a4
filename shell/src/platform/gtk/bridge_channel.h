// The page side of every web view: the bridge scripts, injected at document
// start into pages of the app origin only, and the request channel through which
// they reach App::invoke (wire format: bridge_protocol.h).
#pragma once
#include <webkit2/webkit2.h>

#include <string>

#include "gtk_host.h"

namespace orvane::gtk {

// A new content manager for the window `label`.
WebKitUserContentManager* make_content_manager(GtkHost& host, const std::string& label);

// Worker threads that run page requests, so no window waits for a command.
GThreadPool* make_request_pool();

}  // namespace orvane::gtk
