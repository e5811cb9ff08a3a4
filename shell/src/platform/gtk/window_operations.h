// The window handle's operations on the GTK main thread: full screen (entered
// and left with an answer once the window reports it), the drag region's move
// and maximise toggle, and the window's full-screen state kept current.
#pragma once
#include "main_thread.h"

namespace orvane::gtk {

class HostWindow;

bool is_fullscreen(HostWindow& window);
// Answers when the window reports the wanted state (or fails after a while).
void set_fullscreen(HostWindow& window, bool on, Reply reply);
void start_dragging(HostWindow& window);
void toggle_maximize(HostWindow& window);

// Keeps the window's full-screen flag current; connected first on a new window.
void track_fullscreen_state(HostWindow& window);

}  // namespace orvane::gtk
