// Files dropped on a window become one host://drag-drop event for its page.
// WebKit asks for the text/uri-list data when a drag enters, so the paths are
// kept from drag-data-received, and an emission hook on drag-drop (which runs
// before WebKit's own handler) sends them with the drop point in page pixels.
#pragma once
#include <gtk/gtk.h>

namespace orvane::gtk {

class HostWindow;

// The one emission hook on GtkWidget::drag-drop, installed when the first
// window that takes drops is made and removed when its owner ends.
class DropHook {
 public:
  DropHook() = default;
  DropHook(const DropHook&) = delete;
  DropHook& operator=(const DropHook&) = delete;
  ~DropHook();
  void install();

 private:
  guint signal_ = 0;
  gulong id_ = 0;
};

// Turns drops on `window`'s view into host://drag-drop events.
void connect_drop_events(HostWindow& window, DropHook& hook);

}  // namespace orvane::gtk
