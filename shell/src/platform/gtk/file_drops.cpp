// Per view: the paths of the drag in progress, the drop point once dropped,
// and whether the event went out (a drag's paths are sent once). The view's
// "orvane-drop-events" data is its HostWindow, to which dropped paths are granted.
#include "file_drops.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gobject_ptr.h"
#include "host_window.h"
#include "page_events.h"
#include "path_grants.h"

namespace orvane::gtk {

namespace {

using json = nlohmann::json;

constexpr const char* kDropKey = "orvane-drop";
constexpr const char* kDropEventsKey = "orvane-drop-events";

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
  if (auto* w = static_cast<HostWindow*>(g_object_get_data(G_OBJECT(view), kDropEventsKey)))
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
  if (!WEBKIT_IS_WEB_VIEW(instance) || !g_object_get_data(instance, kDropEventsKey)) return TRUE;
  auto* context = static_cast<GdkDragContext*>(g_value_get_object(&params[1]));
  DropState& s = drop_state(instance, context);
  s.dropped = true;
  s.x = g_value_get_int(&params[2]);
  s.y = g_value_get_int(&params[3]);
  send_drop(WEBKIT_WEB_VIEW(instance), s);
  return TRUE;  // stay installed
}

}  // namespace

void DropHook::install() {
  if (id_) return;
  signal_ = g_signal_lookup("drag-drop", GTK_TYPE_WIDGET);
  id_ = g_signal_add_emission_hook(signal_, 0, on_drop_hook, nullptr, nullptr);
}

DropHook::~DropHook() {
  if (id_) g_signal_remove_emission_hook(signal_, id_);
}

void connect_drop_events(HostWindow& window, DropHook& hook) {
  hook.install();
  g_object_set_data(G_OBJECT(window.view()), kDropEventsKey, &window);  // dropped paths are granted to it
  g_signal_connect_after(window.view(), "drag-data-received", G_CALLBACK(on_drag_data), nullptr);
}

}  // namespace orvane::gtk
