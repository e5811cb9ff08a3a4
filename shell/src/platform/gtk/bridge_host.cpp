// Dialog and window operations of the bridge run on the main thread: the worker
// that carries the request posts a task there and waits for its reply. Dialogs
// answer when the user closes them (null on cancel); set_fullscreen answers
// once the window reports the new state. File drops: WebKit asks for the
// text/uri-list data when a drag enters, so the paths are kept from
// drag-data-received, and an emission hook on drag-drop (which runs before
// WebKit's own handler) sends them with the drop point in page pixels.
#include "bridge_host.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app_config.h"
#include "bridge_services.h"
#include "gobject_ptr.h"
#include "host_window.h"
#include "path_grants.h"

namespace orvane::gtk {

namespace {

using json = nlohmann::json;
using Reply = std::function<void(InvokeResult)>;

// ---- running on the main thread -------------------------------------------------

struct MainTask {
  GtkHost* host;
  std::function<void(Reply)> start;
  std::promise<InvokeResult> promise;
  bool answered = false;
};

constexpr const char* kEnding = "the host is ending";

gboolean run_main_task(gpointer data) {
  std::shared_ptr<MainTask> task = *static_cast<std::shared_ptr<MainTask>*>(data);
  Reply reply = [task](InvokeResult r) {
    if (task->answered) return;
    task->answered = true;
    task->promise.set_value(std::move(r));
  };
  if (!task->host->main_loop_running) {
    reply(InvokeResult::fail(kEnding));
    return G_SOURCE_REMOVE;
  }
  try {
    task->start(reply);
  } catch (const std::exception& e) {  // never let a page's request end the host
    reply(InvokeResult::fail(e.what()));
  }
  return G_SOURCE_REMOVE;
}

// Always queued on the main loop (g_main_context_invoke would run the task on the
// calling worker once the loop has stopped). A worker does not wait past the loop's end.
InvokeResult on_main_thread(GtkHost& host, std::function<void(Reply)> start) {
  if (!host.main_loop_running) return InvokeResult::fail(kEnding);
  auto task = std::make_shared<MainTask>();
  task->host = &host;
  task->start = std::move(start);
  auto future = task->promise.get_future();
  g_idle_add_full(G_PRIORITY_DEFAULT, run_main_task, glib_owned<std::shared_ptr<MainTask>>(task),
                  glib_free<std::shared_ptr<MainTask>>);
  while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    if (!host.main_loop_running) return InvokeResult::fail(kEnding);
  return future.get();
}

std::string text_or(const json& args, const char* key, std::string fallback) {
  if (args.is_object() && args.contains(key) && args[key].is_string()) return args[key].get<std::string>();
  return fallback;
}

bool flag_or(const json& args, const char* key, bool fallback) {
  if (args.is_object() && args.contains(key) && args[key].is_boolean()) return args[key].get<bool>();
  return fallback;
}

// ---- dialogs ----------------------------------------------------------------------

// "md" -> "*.[mM][dD]": GTK 3 patterns are case-sensitive.
std::string any_case_pattern(const std::string& ext) {
  if (ext == "*" || ext.empty()) return "*";
  std::string p = "*.";
  for (char c : ext) {
    const char lo = static_cast<char>(g_ascii_tolower(c)), up = static_cast<char>(g_ascii_toupper(c));
    if (lo != up) p += std::string("[") + lo + up + "]";
    else if (c == '[' || c == ']' || c == '*' || c == '?') p += std::string("[") + c + "]";
    else p += c;
  }
  return p;
}

void add_filters(GtkFileChooser* chooser, const json& args) {
  if (!args.is_object() || !args.contains("filters") || !args["filters"].is_array()) return;
  for (const auto& f : args["filters"]) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_or(f, "name", "").c_str());
    if (f.contains("extensions") && f["extensions"].is_array())
      for (const auto& e : f["extensions"])
        if (e.is_string()) gtk_file_filter_add_pattern(filter, any_case_pattern(e.get<std::string>()).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
  if (path.empty()) return;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  GCharPtr dir(g_path_get_dirname(path.c_str()));
  GCharPtr base(g_path_get_basename(path.c_str()));
  const bool has_folder = path.find('/') != std::string::npos;
  if (has_folder && g_file_test(dir.get(), G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir.get());
  if (saving) gtk_file_chooser_set_current_name(chooser, base.get());
  else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) gtk_file_chooser_set_filename(chooser, path.c_str());
}

json chosen(GtkFileChooser* chooser, bool multiple) {
  if (!multiple) {
    GCharPtr name(gtk_file_chooser_get_filename(chooser));
    return name ? json(std::string(name.get())) : json(nullptr);
  }
  json out = json::array();
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* n = names; n; n = n->next) out.push_back(std::string(static_cast<char*>(n->data)));
  g_slist_free_full(names, g_free);
  return out;
}

struct DialogRun {
  Reply reply;
  bool multiple = false;
  bool answered = false;
};

void on_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* run = static_cast<DialogRun*>(data);
  json value = response == GTK_RESPONSE_ACCEPT ? chosen(GTK_FILE_CHOOSER(dialog), run->multiple) : json(nullptr);
  run->answered = true;
  run->reply(InvokeResult::ok(std::move(value)));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// A dialog destroyed without an answer (its window closed) counts as cancelled.
void on_dialog_gone(gpointer data, GClosure*) {
  std::unique_ptr<DialogRun> run(static_cast<DialogRun*>(data));
  if (!run->answered) run->reply(InvokeResult::ok(nullptr));
}

void show_file_dialog(HostWindow* parent, bool saving, const json& args, Reply reply) {
  const bool folder = flag_or(args, "directory", false);
  const bool multiple = !saving && flag_or(args, "multiple", false);
  const auto action = saving ? GTK_FILE_CHOOSER_ACTION_SAVE
                             : folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = text_or(args, "title", saving ? "Save" : "Open");
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), parent ? parent->window() : nullptr, action,
                                                  "_Cancel", GTK_RESPONSE_CANCEL,
                                                  saving ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (saving) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, args);
  apply_default_path(chooser, text_or(args, "defaultPath", ""), saving);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  auto* run = glib_owned<DialogRun>(std::move(reply), multiple);
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_dialog_response), run, on_dialog_gone, GConnectFlags(0));
  gtk_widget_show(dialog);
}

// ---- windows ----------------------------------------------------------------------

constexpr const char* kFullscreenKey = "orvane-fullscreen";

bool is_fullscreen(HostWindow* w) {
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w->window()), kFullscreenKey)) != 0;
}

struct FullscreenWait {
  Reply reply;
  bool wanted;
  GtkWidget* window;
  gulong handler = 0, gone_handler = 0;
  guint timer = 0;
};

void finish_fullscreen_wait(FullscreenWait* waiting, bool changed) {
  std::unique_ptr<FullscreenWait> wait(waiting);
  g_signal_handler_disconnect(wait->window, wait->handler);
  g_signal_handler_disconnect(wait->window, wait->gone_handler);
  if (wait->timer) g_source_remove(wait->timer);
  g_object_unref(wait->window);
  wait->reply(changed ? InvokeResult::ok(nullptr)
                      : InvokeResult::fail(wait->wanted ? "the window did not enter full screen"
                                                        : "the window did not leave full screen"));
}

gboolean on_state_for_wait(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* wait = static_cast<FullscreenWait*>(data);
  const bool now = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (now == wait->wanted) finish_fullscreen_wait(wait, true);
  return FALSE;
}

gboolean on_fullscreen_timeout(gpointer data) {
  auto* wait = static_cast<FullscreenWait*>(data);
  wait->timer = 0;
  finish_fullscreen_wait(wait, false);
  return G_SOURCE_REMOVE;
}

// Without a window manager that offers full screen (a bare X server), the window
// covers its monitor itself and keeps its earlier geometry to return to.
bool manager_does_fullscreen(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  if (GDK_IS_X11_SCREEN(screen))
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN"));
#endif
  return true;
}

struct SavedGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};

void cover_monitor(HostWindow* w, bool on) {
  GtkWindow* window = w->window();
  if (on) {
    auto* saved = glib_owned<SavedGeometry>();
    gtk_window_get_position(window, &saved->x, &saved->y);
    gtk_window_get_size(window, &saved->width, &saved->height);
    g_object_set_data_full(G_OBJECT(window), "orvane-saved-geometry", saved, glib_free<SavedGeometry>);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(window)),
                                                            gtk_widget_get_window(GTK_WIDGET(window)));
    GdkRectangle area{0, 0, 0, 0};
    if (monitor) gdk_monitor_get_geometry(monitor, &area);
    gtk_window_move(window, area.x, area.y);
    gtk_window_resize(window, area.width, area.height);
  } else if (auto* saved = static_cast<SavedGeometry*>(g_object_get_data(G_OBJECT(window), "orvane-saved-geometry"))) {
    gtk_window_move(window, saved->x, saved->y);
    gtk_window_resize(window, saved->width, saved->height);
    g_object_set_data(G_OBJECT(window), "orvane-saved-geometry", nullptr);
  }
  g_object_set_data(G_OBJECT(window), kFullscreenKey, GINT_TO_POINTER(on ? 1 : 0));
}

void set_fullscreen(HostWindow* w, bool on, Reply reply) {
  if (is_fullscreen(w) == on) { reply(InvokeResult::ok(nullptr)); return; }
  if (!manager_does_fullscreen(w->window())) {
    cover_monitor(w, on);
    reply(InvokeResult::ok(nullptr));
    return;
  }
  auto* wait = glib_owned<FullscreenWait>(std::move(reply), on, GTK_WIDGET(g_object_ref(w->window())));
  wait->handler = g_signal_connect(wait->window, "window-state-event", G_CALLBACK(on_state_for_wait), wait);
  wait->gone_handler = g_signal_connect_swapped(wait->window, "destroy", G_CALLBACK(+[](FullscreenWait* w) {
    finish_fullscreen_wait(w, false);
  }), wait);
  wait->timer = g_timeout_add(2000, on_fullscreen_timeout, wait);
  if (on) gtk_window_fullscreen(w->window());
  else gtk_window_unfullscreen(w->window());
}

void start_dragging(HostWindow* w) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w->window()));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(w->window(), 1, x, y, GDK_CURRENT_TIME);
}

void toggle_maximize(HostWindow* w) {
  if (gtk_window_is_maximized(w->window())) gtk_window_unmaximize(w->window());
  else gtk_window_maximize(w->window());
}

bool valid_label(const std::string& label) {
  if (label.empty()) return false;
  for (char c : label)
    if (!g_ascii_isalnum(c) && c != '-' && c != '_' && c != '/' && c != ':') return false;
  return true;
}

// A page address relative to the application page: no scheme, no host, no leading "/".
bool relative_page(const std::string& url) {
  if (url.empty() || url[0] == '/' || url[0] == '\\') return false;
  auto stop = url.find_first_of("/?#");
  auto colon = url.find(':');
  return colon == std::string::npos || (stop != std::string::npos && colon > stop);
}

InvokeResult create_window(GtkHost& host, const json& args) {
  const std::string label = text_or(args, "label", "");
  if (!valid_label(label)) return InvokeResult::fail("invalid window label \"" + label + "\"");
  if (host.find_window(label)) return InvokeResult::fail("a window with the label \"" + label + "\" already exists");
  const std::string page = text_or(args, "url", "index.html");
  if (!relative_page(page)) return InvokeResult::fail("the window address must be relative to the application page: " + page);
  const WindowConfig& main = host.app.context().config.windows.front();
  // At most the largest size a window can have, so the conversion to int stays defined.
  auto size = [&](const char* key, int fallback) {
    if (!args.contains(key) || !args[key].is_number() || args[key].get<double>() < 1) return fallback;
    return static_cast<int>(std::min(args[key].get<double>(), 32767.0));
  };
  host.app.state<PathGrants>().window_opened(label, page);
  host.open_window(page_window_config(label, page, text_or(args, "title", main.title), size("width", main.width),
                                      size("height", main.height)));
  return InvokeResult::ok(nullptr);
}

void run_window_operation(GtkHost& host, const std::string& label, const std::string& op, const json& args,
                          Reply reply) {
  if (op == "webview.create_webview_window") return reply(create_window(host, args));
  HostWindow* w = host.find_window(label);
  if (!w) return reply(InvokeResult::fail("the window \"" + label + "\" is gone"));
  if (op == "dialog.open" || op == "dialog.save") return show_file_dialog(w, op == "dialog.save", args, std::move(reply));
  if (op == "window.set_title") {
    if (!args.contains("title") || !args["title"].is_string()) return reply(InvokeResult::fail("invalid args `title` for window.set_title: expected a text"));
    w->set_title(args["title"].get<std::string>());
    return reply(InvokeResult::ok(nullptr));
  }
  if (op == "window.set_fullscreen") {
    if (!args.contains("fullscreen") || !args["fullscreen"].is_boolean()) return reply(InvokeResult::fail("invalid args `fullscreen` for window.set_fullscreen: expected true or false"));
    return set_fullscreen(w, args["fullscreen"].get<bool>(), std::move(reply));
  }
  if (op == "window.is_fullscreen") return reply(InvokeResult::ok(is_fullscreen(w)));
  if (op == "window.start_dragging") { start_dragging(w); return reply(InvokeResult::ok(nullptr)); }
  if (op == "window.internal_toggle_maximize") { toggle_maximize(w); return reply(InvokeResult::ok(nullptr)); }
  reply(InvokeResult::fail(op + " is not offered by this host"));
}

class GtkServices : public PlatformServices {
 public:
  explicit GtkServices(GtkHost& host) : host_(host) {}
  InvokeResult run(const std::string& window, const std::string& op, const json& args) override {
    return on_main_thread(host_, [this, window, op, args](Reply reply) { run_window_operation(host_, window, op, args, std::move(reply)); });
  }

 private:
  GtkHost& host_;
};

// ---- file drops ------------------------------------------------------------------------

constexpr const char* kDropKey = "orvane-drop";

struct DropState {
  // The drag the paths belong to. Held, so that a later drag cannot take its address.
  GObjectPtr<GdkDragContext> context;
  std::vector<std::string> paths;
  bool dropped = false;  // the drop happened before the paths arrived
  double x = 0, y = 0;
  bool sent = false;
};

// The view's drop state for the drag `context`; a new drag starts afresh.
DropState& drop_state(GObject* view, GdkDragContext* context) {
  auto* s = static_cast<DropState*>(g_object_get_data(view, kDropKey));
  if (!s) {
    s = glib_owned<DropState>();
    g_object_set_data_full(view, kDropKey, s, glib_free<DropState>);
  }
  if (s->context.get() != context) {
    *s = DropState{};
    s->context.reset(GDK_DRAG_CONTEXT(g_object_ref(context)));
  }
  return *s;
}

void send_drop(WebKitWebView* view, DropState& s) {
  if (s.sent || s.paths.empty()) return;
  s.sent = true;
  if (auto* w = static_cast<HostWindow*>(g_object_get_data(G_OBJECT(view), "orvane-drop-events")))
    for (const auto& path : s.paths) w->host().app.state<PathGrants>().grant_chosen(w->config().label, path);
  const double zoom = webkit_web_view_get_zoom_level(view) > 0 ? webkit_web_view_get_zoom_level(view) : 1.0;
  json payload = {{"paths", s.paths}, {"position", {{"x", s.x / zoom}, {"y", s.y / zoom}}}};
  emit_to_page(view, "host://drag-drop", payload);
}

void on_drag_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                  gpointer) {
  DropState& s = drop_state(G_OBJECT(widget), context);
  if (s.paths.empty()) {
    gchar** uris = gtk_selection_data_get_uris(data);
    for (gchar** u = uris; u && *u; ++u)
      if (GCharPtr file{g_filename_from_uri(*u, nullptr, nullptr)}) s.paths.emplace_back(file.get());
    g_strfreev(uris);
  }
  if (s.dropped) send_drop(WEBKIT_WEB_VIEW(widget), s);
}

gboolean on_drop_hook(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
  if (count < 4) return TRUE;
  GObject* instance = static_cast<GObject*>(g_value_get_object(&params[0]));
  if (!WEBKIT_IS_WEB_VIEW(instance) || !g_object_get_data(instance, "orvane-drop-events")) return TRUE;
  auto* context = static_cast<GdkDragContext*>(g_value_get_object(&params[1]));
  DropState& s = drop_state(instance, context);
  s.dropped = true;
  s.x = g_value_get_int(&params[2]);
  s.y = g_value_get_int(&params[3]);
  send_drop(WEBKIT_WEB_VIEW(instance), s);
  return TRUE;  // stay installed
}

void install_drop_hook() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  guint id = g_signal_lookup("drag-drop", GTK_TYPE_WIDGET);
  g_signal_add_emission_hook(id, 0, on_drop_hook, nullptr, nullptr);
}

gboolean on_window_state(GtkWidget* window, GdkEventWindowState* event, gpointer) {
  if (!(event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)) return FALSE;
  const bool on = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  g_object_set_data(G_OBJECT(window), kFullscreenKey, GINT_TO_POINTER(on ? 1 : 0));
  return FALSE;
}

}  // namespace

InvokeResult answer_bridge_request(GtkHost& host, const InvokeRequest& request) {
  static GtkServices* services = std::make_unique<GtkServices>(host).release();  // lives as long as the process
  return route_bridge_request(host.app, request, *services);
}

void connect_bridge_events(HostWindow& window) {
  // First in line, so that the full-screen flag is current for every later handler.
  g_signal_connect(window.window(), "window-state-event", G_CALLBACK(on_window_state), nullptr);
  if (!window.config().drop_events) return;
  install_drop_hook();
  g_object_set_data(G_OBJECT(window.view()), "orvane-drop-events", &window);  // dropped paths are granted to it
  g_signal_connect_after(window.view(), "drag-data-received", G_CALLBACK(on_drag_data), nullptr);
}

void emit_to_page(WebKitWebView* view, std::string_view event, const json& payload) {
  const auto encode = [](const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); };
  const std::string script = "window.__HOST__&&window.__HOST__.__event(" + encode(json(std::string(event))) + "," +
                             encode(payload) + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace orvane::gtk
