// Start-up sequence of the host. Failures before the event loop end the process
// with one line on standard error: 101 when the context cannot be made.
#include "run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "app.h"
#include "app_context.h"
#include "commands.h"
#include "launch_state.h"
#include "path_grants.h"
#include "setup_app.h"


namespace orvane {

namespace {

constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;
constexpr int kContextFailureStatus = 101;

struct ContextOutcome {
  std::optional<AppContext> context;
  std::string error;
};

void* context_thread_main(void* arg) {
  auto* outcome = static_cast<ContextOutcome*>(arg);
  try {
    outcome->context.emplace(generate_app_context());
  } catch (const std::exception& e) {
    outcome->error = e.what();
  } catch (...) {
    outcome->error = "unknown error";
  }
  return nullptr;
}

std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

[[noreturn]] void stop(int status, const std::string& message) {
  std::fprintf(stderr, "%s\n", one_line(message).c_str());
  std::fflush(stderr);
  std::_Exit(status);
}

AppContext context_on_big_stack() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int err = pthread_attr_setstacksize(&attr, kContextStackSize);
  ContextOutcome outcome;
  pthread_t thread;
  if (err == 0) err = pthread_create(&thread, &attr, context_thread_main, &outcome);
  pthread_attr_destroy(&attr);
  if (err != 0) stop(kContextFailureStatus, std::string("unable to create thread with 8MiB stack: ") + std::strerror(err));
  pthread_join(thread, nullptr);
  if (!outcome.context)
    stop(kContextFailureStatus, "orvane: the application context failed during its creation: " + outcome.error);
  return std::move(*outcome.context);
}

}  // namespace

int run() {
  AppBuilder builder;
  builder.manage<LaunchState>();
  builder.manage<PathGrants>(process_env());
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
