// The typed seam between the bridge's request routing and a toolkit layer
// (platform/<toolkit>/): the window and dialog operations the page uses, each
// with arguments the core has already parsed and checked. The parsing lives
// in platform_requests.cpp: labels, the one page a window may open, size clamps,
// title lengths and dialog filters are decided here, never by the toolkit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_config.h"
#include "invoke.h"
#include "outcome.h"

namespace orvane {

// One entry of a file dialog's type list: shown as `name`, admitting files that
// end in "." + one of `extensions` ("*" admits every file), compared without case.
struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// dialog.open and dialog.save.
struct FileDialogRequest {
  enum class Kind { open, save };
  Kind kind = Kind::open;
  bool directory = false;   // open: choose a folder
  bool multiple = false;    // open: several files, answered as a list
  std::string title;        // the dialog's title ("Open" / "Save" when the page gives none)
  std::string default_path; // a folder to start in, or a file to preselect or name
  std::vector<DialogFilter> filters;
};

// The page-visible answers (a JSON value or an error text), given on the worker
// that carries the request; an implementation may wait for its toolkit meanwhile.
// `window` is the label of the window that sent the request.
class PlatformServices {
 public:
  virtual ~PlatformServices() = default;
  virtual InvokeResult set_title(const std::string& window, const std::string& title) = 0;
  virtual InvokeResult set_fullscreen(const std::string& window, bool on) = 0;  // answers once the state changed
  virtual InvokeResult is_fullscreen(const std::string& window) = 0;
  virtual InvokeResult start_dragging(const std::string& window) = 0;
  virtual InvokeResult toggle_maximize(const std::string& window) = 0;
  // The chosen path (a list when `multiple`), or null when the user cancels.
  virtual InvokeResult file_dialog(const std::string& window, const FileDialogRequest& request) = 0;
  // A new window of the application page; fails when `config.label` is taken.
  virtual InvokeResult create_window(const std::string& window, const WindowConfig& config) = 0;
  // Why no dialog can be shown (no display, for example), or nothing.
  virtual std::optional<std::string> dialogs_unavailable() = 0;
  // Closes every window, which ends the application.
  virtual InvokeResult exit_application() = 0;
};

// The dialog, window and web-view operations, answered through PlatformServices.
bool is_platform_operation(std::string_view name);

// Parses the arguments of platform operation `operation` and calls `platform`;
// bad arguments fail with "invalid args ..." before the platform is reached.
// `new_window` gives the settings a new window takes where the page names none.
InvokeResult run_platform_operation(PlatformServices& platform, const std::string& window,
                                    const std::string& operation, const nlohmann::json& args,
                                    const WindowConfig& new_window);

// ---- the rules, for the tests ------------------------------------------------

// Titles longer than this many bytes are cut at a character boundary: the
// window system refuses a title bar text of many megabytes and ends the host.
inline constexpr std::size_t kMaxTitleBytes = 4096;
std::string cut_title(std::string title);

// Letters, digits and "-", "_", "/", ":" only; not empty.
bool valid_window_label(std::string_view label);
// No scheme, no host, no leading "/" or "\".
bool relative_page_address(std::string_view url);
// A relative address whose path, with escapes decoded and "." and ".." applied, is the
// application page `app_page` ("index.html"): that page with the address's own query and
// fragment. Nothing for any other address.
std::optional<std::string> application_page_address(std::string_view url, std::string_view app_page);
// A logical size from the page: absent, not a number or below 1 gives `fallback`;
// at most 32767.
int window_size(const nlohmann::json& args, const char* key, int fallback);
// The new window's settings from webview.create_webview_window's arguments.
Outcome<WindowConfig> new_window_config(const nlohmann::json& args, const WindowConfig& new_window);
FileDialogRequest file_dialog_request(FileDialogRequest::Kind kind, const nlohmann::json& args);
// "md" -> "*.[mM][dD]", for toolkits whose patterns are case-sensitive.
std::string any_case_pattern(std::string_view extension);

}  // namespace orvane
