// The asset scheme: local files for the page's <img> and fetch(), addressed as
// <asset scheme>://localhost/<the whole path percent-encoded>, the form that
// core.toAssetUrl builds. Paths outside the configured asset patterns get 403.
#pragma once
#include <webkit2/webkit2.h>

#include "gtk_host.h"

namespace orvane::gtk {
void register_asset_scheme(WebKitWebContext* context, GtkHost& host);
}
