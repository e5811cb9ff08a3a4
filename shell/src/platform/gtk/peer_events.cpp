// g_idle_add keeps the events of one connection in the order they were handed over.
#include "peer_events.h"

#include <memory>

#include "gobject_ptr.h"
#include "host_window.h"
#include "page_events.h"

namespace orvane::gtk {

namespace {

struct PendingEvent {
  GtkHost* host;
  std::string window;
  nlohmann::json payload;
};

gboolean deliver_now(gpointer data) {
  auto* event = static_cast<PendingEvent*>(data);
  if (HostWindow* w = event->host->find_window(event->window)) emit_to_page(w->view(), kPeerEvent, event->payload);
  return G_SOURCE_REMOVE;
}

}  // namespace

void GtkPeerEventSink::deliver(const std::string& window, const nlohmann::json& payload) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, deliver_now, glib_owned<PendingEvent>(PendingEvent{&host_, window, payload}),
                  glib_free<PendingEvent>);
}

}  // namespace orvane::gtk
