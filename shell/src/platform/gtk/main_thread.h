// Hand-over of a bridge request from its request worker to the GTK main
// thread: the worker posts the task to the main loop and waits for its reply,
// which the task gives once (at once, or later from a signal handler).
#pragma once
#include <functional>

#include "gtk_host.h"
#include "invoke.h"

namespace orvane::gtk {

using Reply = std::function<void(InvokeResult)>;

// Runs `start` on the main thread and waits for the reply it is given. Fails
// with "the host is ending" when the main loop is not running (or stops meanwhile).
InvokeResult on_main_thread(GtkHost& host, std::function<void(Reply)> start);

}  // namespace orvane::gtk
