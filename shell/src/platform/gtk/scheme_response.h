// Answers one request of a custom URI scheme with a body, a status and a
// complete header set (WebKit's set_http_headers replaces the whole set, so
// Content-Type goes in there too, or fetch() sees none).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <webkit2/webkit2.h>

namespace orvane::gtk {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

void finish_scheme_request(WebKitURISchemeRequest* request, std::string body, const std::string& type, int status,
                           const HeaderList& extra_headers);

}  // namespace orvane::gtk
