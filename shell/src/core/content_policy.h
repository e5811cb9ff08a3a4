// The Content-Security-Policy header sent with every page of the app origin:
// scripts only from the app origin and the digests of the embedded pages'
// inline scripts, no plug-in objects, everything else as open as before.
#pragma once
#include <span>
#include <string>

namespace orvane {
std::string content_policy(const std::string& app_origin, const std::string& app_scheme,
                           const std::string& asset_scheme, std::span<const char* const> script_digests);
}
