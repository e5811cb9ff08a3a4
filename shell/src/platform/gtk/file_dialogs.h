// The open and save dialogs of the bridge, and the question before a window
// opens a linked file outside its document's folder, on the GTK main thread.
#pragma once
#include <functional>
#include <string>

#include "main_thread.h"
#include "platform_services.h"

namespace orvane::gtk {

class HostWindow;

// Shows a modal file chooser over `parent`; `reply` gets the chosen path (a list
// when the request asks for several), or null when the user cancels or the
// dialog goes away with its window.
void show_file_dialog(HostWindow* parent, const FileDialogRequest& request, Reply reply);

// Asks over `parent` whether the linked file `real_path` (its links resolved), which lies
// outside the document's folder, may be opened in a new window with read and write
// access; `answer` gets true only for the user's yes (false when the dialog goes away).
void ask_to_open_linked_file(HostWindow* parent, const std::string& real_path, std::function<void(bool)> answer);

}  // namespace orvane::gtk
