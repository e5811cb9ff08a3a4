// Builds the policy text once, when the app context is made.
#include "content_policy.h"

namespace orvane {

std::string content_policy(const std::string& app_origin, const std::string& app_scheme,
                           const std::string& asset_scheme, std::span<const char* const> script_digests) {
  // "*" covers only network schemes, so the app and asset schemes are named too.
  const std::string open = "* " + app_scheme + ": " + asset_scheme + ": data: blob:";
  std::string scripts = "script-src 'self' " + app_origin;
  for (const char* d : script_digests) scripts += std::string(" ") + d;
  return "default-src " + open + " 'unsafe-inline'; " + scripts + "; object-src 'none'; base-uri 'self'; form-action 'none'; style-src " + open +
         " 'unsafe-inline'; img-src " + open + "; font-src " + open + "; media-src " + open + "; connect-src " +
         open + " ws: wss:";
}

}  // namespace orvane
