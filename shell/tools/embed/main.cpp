// orvane-embed: build-time generator of the tables compiled into the host.
//   orvane-embed files <folder> <out-base> <symbol>
//     writes <out-base>.bin (path + brotli stream records), <out-base>.cpp (the
//     sorted index, the inline-script digests and the blob via .incbin) and
//     <out-base>.d (a dependency file listing every input).
//   orvane-embed scripts <out.cpp> <script.js>...
//     writes the bridge scripts, in the order given, as byte arrays.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "writers.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 4 && args[0] == "files") {
      embed::write_file_table(args[1], args[2], args[3]);
      return 0;
    }
    if (args.size() >= 2 && args[0] == "scripts") {
      embed::write_scripts(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane-embed: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: orvane-embed files <folder> <out-base> <symbol> | scripts <out.cpp> <file>...\n");
  return 2;
}
