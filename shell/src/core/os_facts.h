// What the operating-system information service tells: the operating system's
// part of the host (platform/<os>/) reads it.
#pragma once
#include <string>

namespace orvane {

struct OsFacts {
  std::string platform;  // "linux"
  std::string family;    // "unix"
  std::string type;      // the kernel's name, "Linux"
  std::string version;   // the kernel's release
  std::string arch;      // "x86_64", "aarch64"
};

OsFacts os_facts();

}  // namespace orvane
