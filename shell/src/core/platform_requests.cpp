// From a page's dialog or window request to one typed PlatformServices call.
// Optional fields the page leaves out or gives in the wrong type take their
// defaults; a value the operation cannot do without fails the request.
#include "platform_services.h"

#include <algorithm>

#include "percent_decode.h"

namespace orvane {
namespace {

using json = nlohmann::json;

// Checks for an object before looking up the key, so null or a list as `args` gives the fallback
// just as an absent key or a value of another type does.
std::string text_or(const json& args, const char* key, std::string fallback) {
  if (args.is_object() && args.contains(key) && args[key].is_string()) return args[key].get<std::string>();
  return fallback;
}

bool flag_or(const json& args, const char* key, bool fallback) {
  if (args.is_object() && args.contains(key) && args[key].is_boolean()) return args[key].get<bool>();
  return fallback;
}

bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::vector<DialogFilter> dialog_filters(const json& args) {
  std::vector<DialogFilter> out;
  if (!args.is_object() || !args.contains("filters") || !args["filters"].is_array()) return out;
  for (const auto& f : args["filters"]) {
    // One bad entry does not spoil the list: a non-object is skipped, and so is an extension that
    // is not a text. A filter left without extensions is still kept, with an empty list.
    if (!f.is_object()) continue;
    DialogFilter filter{text_or(f, "name", ""), {}};
    if (f.contains("extensions") && f["extensions"].is_array())
      for (const auto& e : f["extensions"])
        if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
    out.push_back(std::move(filter));
  }
  return out;
}

}  // namespace

// Looks at the prefix alone, so an unknown name such as "window.other" counts as a platform
// operation too and gets its refusal at the end of run_platform_operation.
bool is_platform_operation(std::string_view name) {
  return name.starts_with("dialog.") || name.starts_with("window.") || name.starts_with("webview.");
}

std::string cut_title(std::string title) {
  if (title.size() <= kMaxTitleBytes) return title;
  // The text is longer than the limit here, so title[end] exists. If a three-byte character starts
  // at byte 4095, byte 4096 is a continuation byte, `end` steps back to 4095 and the whole
  // character is dropped.
  std::size_t end = kMaxTitleBytes;
  // Back to the first byte of a character, so the cut never splits one.
  while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80) --end;
  title.resize(end);
  return title;
}

bool valid_window_label(std::string_view label) {
  if (label.empty()) return false;
  return std::all_of(label.begin(), label.end(),
                     [](char c) { return ascii_alnum(c) || c == '-' || c == '_' || c == '/' || c == ':'; });
}

bool relative_page_address(std::string_view url) {
  if (url.empty() || url[0] == '/' || url[0] == '\\') return false;
  // A colon means a scheme only when it comes before the first "/", "?" or "#". "mailto:x" is
  // refused, while "index.html?t=a:b" passes because its "?" comes first.
  auto stop = url.find_first_of("/?#");
  auto colon = url.find(':');
  return colon == std::string_view::npos || (stop != std::string_view::npos && colon > stop);
}

std::optional<std::string> application_page_address(std::string_view url, std::string_view app_page) {
  if (!relative_page_address(url)) return std::nullopt;
  // The query and fragment are split off before decoding, so an escaped "%3F" stays part of the
  // path and cannot start a query.
  const auto stop = url.find_first_of("?#");
  // The path as the engine reads it: escapes decoded, "\\" as "/", "." and ".." applied.
  const std::string path = percent_decode(url.substr(0, stop));
  std::vector<std::string> parts;
  std::size_t at = 0;
  // Runs once more when `at` equals the size, which handles an empty last part.
  // "./a/../index.html?x=1" skips ".", pushes "a", pops it at ".." and leaves just "index.html";
  // the answer is "index.html?x=1".
  while (at <= path.size()) {
    const auto end = std::min(path.find_first_of("/\\", at), path.size());
    const std::string part = path.substr(at, end - at);
    if (part == "..") {
      if (parts.empty()) return std::nullopt;  // above the application's folder
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  // The answer is built from `app_page` itself, not from the spelling the page used, so escapes
  // and dots in the asked path do not reach the toolkit.
  if (parts.size() != 1 || parts.front() != app_page) return std::nullopt;
  return std::string(app_page) + std::string(stop == std::string_view::npos ? "" : url.substr(stop));
}

int window_size(const json& args, const char* key, int fallback) {
  // 0.5 gives the fallback, 800.7 gives 800 and 1e9 gives 32767. The limit is applied to the
  // double, before the cast.
  if (!args.is_object() || !args.contains(key) || !args[key].is_number() || args[key].get<double>() < 1)
    return fallback;
  // At most the largest size a window can have, so the conversion to int stays defined.
  return static_cast<int>(std::min(args[key].get<double>(), 32767.0));
}

Outcome<WindowConfig> new_window_config(const json& args, const WindowConfig& new_window) {
  const std::string label = text_or(args, "label", "");
  if (!valid_window_label(label)) return Failure{"invalid window label \"" + label + "\""};
  // The configured page may carry a query or fragment of its own; it is cut off because
  // application_page_address compares bare paths. A request without "url" therefore opens the page
  // without them.
  const std::string app_page = new_window.page.substr(0, new_window.page.find_first_of("?#"));
  const std::string asked = text_or(args, "url", app_page);
  auto page = application_page_address(asked, app_page);
  if (!page) return Failure{"the window address must be the application page " + app_page + ": " + asked};
  return page_window_config(label, *page, cut_title(text_or(args, "title", new_window.title)),
                            window_size(args, "width", new_window.width), window_size(args, "height", new_window.height));
}

FileDialogRequest file_dialog_request(FileDialogRequest::Kind kind, const json& args) {
  // A save dialog names one file, so "directory" and "multiple" are ignored for it even when the
  // page sets them.
  const bool saving = kind == FileDialogRequest::Kind::save;
  FileDialogRequest r;
  r.kind = kind;
  r.directory = !saving && flag_or(args, "directory", false);
  r.multiple = !saving && flag_or(args, "multiple", false);
  r.title = cut_title(text_or(args, "title", saving ? "Save" : "Open"));
  r.default_path = text_or(args, "defaultPath", "");
  r.filters = dialog_filters(args);
  return r;
}

// ASCII letters become a two-letter set and digits stay, so "7z" gives "*.7[zZ]". An empty
// extension admits every file, like "*".
std::string any_case_pattern(std::string_view ext) {
  if (ext == "*" || ext.empty()) return "*";
  std::string p = "*.";
  for (char c : ext) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter) {
      // Bit 0x20 is the one difference between the cases of an ASCII letter; other characters must
      // not come here, as the bit would change them into something else.
      const char lo = static_cast<char>(c | 0x20), up = static_cast<char>(c & ~0x20);
      p += std::string("[") + lo + up + "]";
    } else if (c == '[' || c == ']' || c == '*' || c == '?') {
      // A pattern character is put in a set of its own so that it matches literally: "?" becomes
      // "[?]".
      p += std::string("[") + c + "]";
    } else {
      p += c;
    }
  }
  return p;
}

InvokeResult run_platform_operation(PlatformServices& platform, const std::string& window, const std::string& op,
                                    const json& args, const WindowConfig& new_window) {
  // Each branch hands the platform finished values. The title and fullscreen operations have no
  // sensible default, so unlike the optional dialog fields a missing or mistyped value fails here,
  // before the platform is called.
  if (op == "webview.create_webview_window") {
    auto config = new_window_config(args, new_window);
    if (!config.ok()) return InvokeResult::fail(config.error());
    return platform.create_window(window, config.value());
  }
  if (op == "dialog.open") return platform.file_dialog(window, file_dialog_request(FileDialogRequest::Kind::open, args));
  if (op == "dialog.save") return platform.file_dialog(window, file_dialog_request(FileDialogRequest::Kind::save, args));
  if (op == "window.set_title") {
    if (!args.is_object() || !args.contains("title") || !args["title"].is_string())
      return InvokeResult::fail("invalid args `title` for window.set_title: expected a text");
    return platform.set_title(window, cut_title(args["title"].get<std::string>()));
  }
  if (op == "window.set_fullscreen") {
    if (!args.is_object() || !args.contains("fullscreen") || !args["fullscreen"].is_boolean())
      return InvokeResult::fail("invalid args `fullscreen` for window.set_fullscreen: expected true or false");
    return platform.set_fullscreen(window, args["fullscreen"].get<bool>());
  }
  if (op == "window.is_fullscreen") return platform.is_fullscreen(window);
  if (op == "window.start_dragging") return platform.start_dragging(window);
  if (op == "window.internal_toggle_maximize") return platform.toggle_maximize(window);
  return InvokeResult::fail(op + " is not offered by this host");
}

}  // namespace orvane
