// The application layer of the host, independent of any toolkit: a builder that
// takes state managed by type, the setup hook and the one command dispatcher;
// the App built from it with a context; and App::run, which hands the main
// thread to the platform's event loop (platform.h).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "app_context.h"
#include "invoke.h"

namespace orvane {

class App;

// Returns the error text of the first thing that failed, or nothing.
using SetupHook = std::function<std::optional<std::string>(App&)>;
// Runs off the main thread; must be safe to call from several threads at once.
using InvokeHandler = std::function<InvokeResult(App&, const InvokeRequest&)>;

enum class RunEvent { Ready, ExitRequested, Exit };
using RunEventCallback = std::function<void(App&, RunEvent)>;

// One instance per type, shared by the hook and the commands.
class StateStore {
 public:
  template <class T>
  void put(std::shared_ptr<T> value) { items_[std::type_index(typeid(T))] = std::move(value); }
  template <class T>
  T* find() const {
    auto it = items_.find(std::type_index(typeid(T)));
    return it == items_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> items_;
};

class AppBuilder {
 public:
  template <class T, class... Args>
  AppBuilder& manage(Args&&... args) {
    state_.put(std::make_shared<T>(std::forward<Args>(args)...));
    return *this;
  }
  AppBuilder& setup(SetupHook hook);
  AppBuilder& invoke_handler(InvokeHandler handler);
  // Throws std::runtime_error when the builder is incomplete.
  std::unique_ptr<App> build(AppContext context);

 private:
  StateStore state_;
  SetupHook setup_;
  InvokeHandler invoke_;
};

class App {
 public:
  App(StateStore state, SetupHook setup, InvokeHandler invoke, AppContext context);

  template <class T>
  T& state() const {
    if (T* p = state_.find<T>()) return *p;
    throw std::logic_error(std::string("state not managed: ") + typeid(T).name());
  }
  // The same, or null when the type is not managed.
  template <class T>
  T* state_if() const { return state_.find<T>(); }
  const AppContext& context() const { return context_; }

  // Called once by the platform layer when its loop is ready.
  std::optional<std::string> run_setup();
  InvokeResult invoke(const InvokeRequest& request);
  // Runs the event loop; returns the process exit status.
  int run(RunEventCallback callback);
  void emit(RunEvent event);

 private:
  StateStore state_;
  SetupHook setup_;
  InvokeHandler invoke_;
  AppContext context_;
  RunEventCallback on_event_;
  bool setup_done_ = false;
};

}  // namespace orvane
