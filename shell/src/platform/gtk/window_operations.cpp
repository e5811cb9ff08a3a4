// Full screen through the window manager where it offers it; on a bare X
// server the window covers its monitor itself and keeps its earlier geometry
// to return to.
#include "window_operations.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <memory>

#include "gobject_ptr.h"
#include "host_window.h"

namespace orvane::gtk {

namespace {

// Switches a window in and out of full screen and answers through a Reply. The flag stored on the
// GtkWindow under this key is the shared state: is_fullscreen reads it, on_window_state writes it
// from window-state events, and cover_monitor writes it directly, since a plain move and resize
// reports no full-screen state. Where the window manager does the work, set_fullscreen parks the
// reply in a FullscreenWait, which ends with the state event, the window's destruction or a timer,
// whichever comes first.
constexpr const char* kFullscreenKey = "orvane-fullscreen";

// Shared as a raw pointer by two signal handlers and a timer until finish_fullscreen_wait deletes
// it. It holds a reference on the window, so the handlers can still be disconnected while the
// window is being destroyed.
struct FullscreenWait {
  Reply reply;
  bool wanted;
  GtkWidget* window;
  gulong handler = 0, gone_handler = 0;
  guint timer = 0;
};

void finish_fullscreen_wait(FullscreenWait* waiting, bool changed) {
  // Takes ownership and detaches both handlers and the timer before replying, so no later signal
  // can reach the freed wait or answer twice.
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
  // Events about other state, such as focus, arrive while the full-screen bit is still the old
  // one; the wait then simply goes on.
  if (now == wait->wanted) finish_fullscreen_wait(wait, true);
  return FALSE;
}

gboolean on_fullscreen_timeout(gpointer data) {
  auto* wait = static_cast<FullscreenWait*>(data);
  // Returning G_SOURCE_REMOVE already ends this source, so the id is cleared to keep
  // finish_fullscreen_wait from removing it a second time.
  wait->timer = 0;
  finish_fullscreen_wait(wait, false);
  return G_SOURCE_REMOVE;
}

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

void cover_monitor(HostWindow& w, bool on) {
  GtkWindow* window = w.window();
  if (on) {
    auto* saved = glib_owned<SavedGeometry>();
    gtk_window_get_position(window, &saved->x, &saved->y);
    gtk_window_get_size(window, &saved->width, &saved->height);
    g_object_set_data_full(G_OBJECT(window), "orvane-saved-geometry", saved, glib_free<SavedGeometry>);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(window)),
                                                            gtk_widget_get_window(GTK_WIDGET(window)));
    GdkRectangle area{0, 0, 0, 0};
    if (monitor) gdk_monitor_get_geometry(monitor, &area);
    // The monitor's origin matters with several screens: one that starts at x 1920 needs the
    // window moved there, not to 0.
    gtk_window_move(window, area.x, area.y);
    gtk_window_resize(window, area.width, area.height);
  } else if (auto* saved = static_cast<SavedGeometry*>(g_object_get_data(G_OBJECT(window), "orvane-saved-geometry"))) {
    gtk_window_move(window, saved->x, saved->y);
    gtk_window_resize(window, saved->width, saved->height);
    // Clearing the entry frees the saved geometry, so it comes after the last read of it.
    g_object_set_data(G_OBJECT(window), "orvane-saved-geometry", nullptr);
  }
  g_object_set_data(G_OBJECT(window), kFullscreenKey, GINT_TO_POINTER(on ? 1 : 0));
}

gboolean on_window_state(GtkWidget* window, GdkEventWindowState* event, gpointer) {
  if (!(event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)) return FALSE;
  const bool on = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  g_object_set_data(G_OBJECT(window), kFullscreenKey, GINT_TO_POINTER(on ? 1 : 0));
  return FALSE;
}

}  // namespace

bool is_fullscreen(HostWindow& w) {
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w.window()), kFullscreenKey)) != 0;
}

void set_fullscreen(HostWindow& w, bool on, Reply reply) {
  // No state event would follow a request for the state the window already has, and the wait would
  // end in the timeout.
  if (is_fullscreen(w) == on) { reply(InvokeResult::ok(nullptr)); return; }
  if (!manager_does_fullscreen(w.window())) {
    cover_monitor(w, on);
    reply(InvokeResult::ok(nullptr));
    return;
  }
  auto* wait = glib_owned<FullscreenWait>(std::move(reply), on, GTK_WIDGET(g_object_ref(w.window())));
  // Connected before the request below, so the report cannot be missed. Handlers run in connection
  // order: with track_fullscreen_state connected earlier, the flag is already current when the
  // reply runs.
  wait->handler = g_signal_connect(wait->window, "window-state-event", G_CALLBACK(on_state_for_wait), wait);
  wait->gone_handler = g_signal_connect_swapped(wait->window, "destroy", G_CALLBACK(+[](FullscreenWait* w) {
    finish_fullscreen_wait(w, false);
  }), wait);
  wait->timer = g_timeout_add(2000, on_fullscreen_timeout, wait);
  if (on) gtk_window_fullscreen(w.window());
  else gtk_window_unfullscreen(w.window());
}

void start_dragging(HostWindow& w) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window()));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // Starts the move as if button 1 were held at the pointer's present screen position, as no
  // button event is passed in.
  gtk_window_begin_move_drag(w.window(), 1, x, y, GDK_CURRENT_TIME);
}

void toggle_maximize(HostWindow& w) {
  if (gtk_window_is_maximized(w.window())) gtk_window_unmaximize(w.window());
  else gtk_window_maximize(w.window());
}

void track_fullscreen_state(HostWindow& w) {
  g_signal_connect(w.window(), "window-state-event", G_CALLBACK(on_window_state), nullptr);
}

}  // namespace orvane::gtk
