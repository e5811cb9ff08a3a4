// A task runs once on the main loop; its reply is taken at most once. A worker
// never waits past the loop's end.
#include "main_thread.h"

#include <chrono>
#include <future>
#include <memory>

#include "gobject_ptr.h"

namespace orvane::gtk {

namespace {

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

}  // namespace

// Always queued on the main loop (g_main_context_invoke would run the task on the
// calling worker once the loop has stopped).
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

}  // namespace orvane::gtk
