// Start-up sequence of the host. Failures before the event loop end the process
// with one line on standard error: 101 when the context cannot be made.
#include "run.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "app.h"
#include "app_context.h"
#include "commands.h"
#include "host_services.h"
#include "launch_state.h"
#include "path_grants.h"
#include "peer_connections.h"
#include "setup_app.h"
#include "thread_stack.h"


namespace orvane {

namespace {

constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;
constexpr int kContextFailureStatus = 101;

// Keeps a failure to one line of output even when an exception text has several; each line-break
// character becomes one blank, so "\r\n" gives two.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// Ends the process at once, without running destructors or exit handlers, hence the explicit flush
// before it.
[[noreturn]] void stop(int status, const std::string& message) {
  std::fprintf(stderr, "%s\n", one_line(message).c_str());
  std::fflush(stderr);
  std::_Exit(status);
}

AppContext context_on_big_stack() {
  std::optional<AppContext> context;
  std::string error;
  // Exceptions are caught inside the thread body, since one that left a thread would end the
  // process without the message. Capturing locals by reference works because
  // run_on_thread_with_stack waits for the body to finish.
  auto context_thread_main = [&] {
    try {
      context.emplace(generate_app_context());
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "unknown error";
    }
  };
  if (auto failed = run_on_thread_with_stack(kContextStackSize, context_thread_main))
    stop(kContextFailureStatus, "unable to create thread with 8MiB stack: " + *failed);
  if (!context) stop(kContextFailureStatus, "orvane: the application context failed during its creation: " + error);
  return std::move(*context);
}

}  // namespace

int run() {
  // The states are registered before the application is built because the setup hook already asks
  // for LaunchState. From here on a failed build exits with status 1, not 101.
  AppBuilder builder;
  builder.manage<LaunchState>();
  builder.manage<HostServiceRegistry>();
  builder.manage<PathGrants>(process_env());
  builder.manage<PeerConnections>();
  builder.setup(setup_app);
  builder.invoke_handler(handle_invoke);
  AppContext context = context_on_big_stack();
  std::unique_ptr<App> app;
  try {
    app = builder.build(std::move(context));
  } catch (const std::exception& e) {
    stop(1, std::string("orvane: the application failed to run: ") + e.what());
  }
  return app->run([](App&, RunEvent) {});
}

}  // namespace orvane
