// Builder and App of the application layer.
#include "app.h"

#include <exception>


namespace orvane {

// The setters store a hook and return the builder for chaining, and build moves state, hooks and
// context into a new App, so the builder is spent after one successful build. The App then runs
// its setup hook at most once and turns a handler's std::exception into a failed result.
AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
  invoke_ = std::move(handler);
  return *this;
}

std::unique_ptr<App> AppBuilder::build(AppContext context) {
  if (context.config.windows.empty()) throw std::runtime_error("no window configured");
  return std::make_unique<App>(std::move(state_), std::move(setup_), std::move(invoke_), std::move(context));
}

App::App(StateStore state, SetupHook setup, InvokeHandler invoke, AppContext context)
    : state_(std::move(state)), setup_(std::move(setup)), invoke_(std::move(invoke)), context_(std::move(context)) {}

std::optional<std::string> App::run_setup() {
  // The flag is set before the hook runs, so a hook that fails or throws is not tried again.
  if (setup_done_ || !setup_) return std::nullopt;
  setup_done_ = true;
  return setup_(*this);
}

InvokeResult App::invoke(const InvokeRequest& request) {
  if (!invoke_) return InvokeResult::fail("unknown command: " + request.command);
  try {
    return invoke_(*this, request);
  } catch (const std::exception& e) {
    return InvokeResult::fail(e.what());
  }
}

void App::emit(RunEvent event) {
  if (on_event_) on_event_(*this, event);
}

}  // namespace orvane
