// A thread with a stack of its own size, run to its end: the operating
// system's part of the host (platform/<os>/) provides it.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace orvane {

// Runs `body` on a new thread with `stack_size` bytes of stack and waits for it.
// Returns the system's error text when the thread cannot be created.
std::optional<std::string> run_on_thread_with_stack(std::size_t stack_size, std::function<void()> body);

}  // namespace orvane
