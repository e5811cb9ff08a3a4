// The open and save dialogs of the bridge, on the GTK main thread.
#pragma once
#include "main_thread.h"
#include "platform_services.h"

namespace orvane::gtk {

class HostWindow;

// Shows a modal file chooser over `parent`; `reply` gets the chosen path (a list
// when the request asks for several), or null when the user cancels or the
// dialog goes away with its window.
void show_file_dialog(HostWindow* parent, const FileDialogRequest& request, Reply reply);

}  // namespace orvane::gtk
