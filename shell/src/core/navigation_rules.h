// Where a window's frames may go. The main frame only ever shows the
// application page the window was opened on (its address with the query; a
// reload of it, or a move within it by fragment, included), so no link, form
// or refresh can replace the page and its unsaved text; a frame inside the
// page may show only an empty document. A web address is opened outside
// instead (by the toolkit layer, when the user asked for it).
#pragma once
#include <string_view>

namespace orvane {

enum class NavigationVerdict { load, refuse, open_outside };

// http, https and mailto addresses.
bool is_web_address(std::string_view address);

// The same document: equal but for a "#fragment".
bool same_document(std::string_view a, std::string_view b);

// A navigation of any of the window's frames to `target`, when it is not known
// which frame asks: the window's own page, or an empty document for a frame.
NavigationVerdict frame_navigation(std::string_view target, std::string_view own_page);

// A document about to be shown: in the main frame only the window's own page;
// in another frame nothing of `app_origin` (no nested copy of the application).
bool may_show_document(std::string_view address, bool main_frame, std::string_view own_page,
                       std::string_view app_origin);

}  // namespace orvane
