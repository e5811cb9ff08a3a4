// What the host reads from its own process on POSIX: the arguments as the
// kernel holds them, the working folder and the executable's path, and a
// thread with a stack of a chosen size, and the system's name and release.
#include <pthread.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>

#include "bridge_services.h"
#include "launch_args.h"
#include "os_facts.h"
#include "thread_stack.h"

namespace orvane {

std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == '\0') { args.push_back(all.substr(start, i - start)); start = i + 1; }
  return args;
}

ServiceEnv process_service_env(const WindowConfig& main_window) {
  ServiceEnv env;
  env.new_window = main_window;
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf)) env.cwd = buf;
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) env.executable.assign(buf, static_cast<size_t>(n));
  return env;
}

namespace {

void* thread_body(void* arg) {
  (*static_cast<std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

std::optional<std::string> run_on_thread_with_stack(std::size_t stack_size, std::function<void()> body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int err = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  if (err == 0) err = pthread_create(&thread, &attr, thread_body, &body);
  pthread_attr_destroy(&attr);
  if (err != 0) return std::string(std::strerror(err));
  pthread_join(thread, nullptr);
  return std::nullopt;
}

OsFacts os_facts() {
  OsFacts facts;
#if defined(__linux__)
  facts.platform = "linux";
#elif defined(__APPLE__)
  facts.platform = "macos";
#else
  facts.platform = "unix";
#endif
  facts.family = "unix";
  utsname names{};
  if (::uname(&names) == 0) {
    facts.type = names.sysname;
    facts.version = names.release;
    facts.arch = names.machine;
  }
  return facts;
}

}  // namespace orvane
