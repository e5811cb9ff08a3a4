// Address comparisons are on the texts as the web engine gives them.
#include "navigation_rules.h"

namespace orvane {

namespace {

std::string_view without_fragment(std::string_view a) { return a.substr(0, a.find('#')); }

// Only `s` is folded, and only its ASCII letters, so `prefix` must be given in lower case.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool is_web_address(std::string_view address) {
  return starts_with_nocase(address, "https://") || starts_with_nocase(address, "http://") ||
         starts_with_nocase(address, "mailto:");
}

// An empty `a` matches nothing, not even an empty `b`, so a missing address never passes for the
// window's page.
bool same_document(std::string_view a, std::string_view b) {
  return !a.empty() && without_fragment(a) == without_fragment(b);
}

NavigationVerdict frame_navigation(std::string_view target, std::string_view own_page) {
  // Tested before the web-address rule, so a window whose own page is an http address can still
  // reload it.
  if (same_document(target, own_page) || target == "about:blank" || target == "about:srcdoc")
    return NavigationVerdict::load;
  if (is_web_address(target)) return NavigationVerdict::open_outside;
  return NavigationVerdict::refuse;
}

bool may_show_document(std::string_view address, bool main_frame, std::string_view own_page,
                       std::string_view app_origin) {
  if (main_frame) return same_document(address, own_page);
  const bool of_app = address.starts_with(app_origin) &&
                      (address.size() == app_origin.size() || address[app_origin.size()] == '/');
  return !of_app;
}

}  // namespace orvane
