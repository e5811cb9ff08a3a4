// The key handler sits on the window and runs before the focused web view sees
// the key. The wheel handler runs after the view's own handling: the page sees
// every Ctrl+wheel first (the drawing canvas and the paint canvas zoom with
// it), and WebKit hands back to the widget only a wheel event the page did not
// take, which then zooms the window.
#include "zoom_keys.h"

#include "zoom.h"

namespace orvane::gtk {

namespace {

void zoom(WebKitWebView* view, int direction) {
  webkit_web_view_set_zoom_level(view, next_zoom_level(webkit_web_view_get_zoom_level(view), direction));
}

int key_direction(guint keyval) {
  switch (keyval) {
    case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_KP_Add: return 1;
    case GDK_KEY_minus: case GDK_KEY_underscore: case GDK_KEY_KP_Subtract: return -1;
    case GDK_KEY_0: case GDK_KEY_KP_0: return 0;
    default: return 2;
  }
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer view) {
  const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
  if ((mods & ~GDK_SHIFT_MASK) != GDK_CONTROL_MASK) return FALSE;
  const int direction = key_direction(event->keyval);
  if (direction == 2) return FALSE;
  zoom(WEBKIT_WEB_VIEW(view), direction);
  return TRUE;
}

gboolean on_scroll(GtkWidget* widget, GdkEventScroll* event, gpointer) {
  if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
  double dx = 0, dy = 0;
  if (event->direction == GDK_SCROLL_UP) dy = -1;
  else if (event->direction == GDK_SCROLL_DOWN) dy = 1;
  else if (event->direction == GDK_SCROLL_SMOOTH) gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy);
  if (dy != 0) zoom(WEBKIT_WEB_VIEW(widget), dy < 0 ? 1 : -1);
  return TRUE;
}

}  // namespace

void connect_zoom_keys(GtkWindow* window, WebKitWebView* view) {
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), view);
  g_signal_connect_after(view, "scroll-event", G_CALLBACK(on_scroll), nullptr);
}

}  // namespace orvane::gtk
