// Opening a local file or a web address with the user's default application.
// The launchers are started directly with the target as one argument (never
// through a shell), through a replaceable spawner so tests can fake them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"

namespace orvane {

struct SpawnResult {
  bool started = false;  // false: the program could not be started (error says why)
  int exit_status = 0;   // meaningful when started; -1 when ended by a signal
  std::string error;
};

// Runs argv[0] (looked up on PATH) with stdin/stdout/stderr on /dev/null, waits for it.
using Spawner = std::function<SpawnResult(const std::vector<std::string>& argv)>;
Spawner process_spawner();

// The launchers tried in order; the first that starts decides.
std::vector<std::vector<std::string>> launcher_chain(const std::string& target);

// Opens only what a link may open: an absolute path naming a regular file without an
// execute bit that is a document or an image, judged by its extension and its first
// bytes (pdf, office files, plain text and Markdown, common image formats). Folders,
// relative paths, programs, scripts, archives, web pages and desktop entries are refused.
// The chain gets the file's resolved real path, the very file that was checked. The
// failure text is the reason only.
Outcome<Unit> open_local_path(const std::string& path, const Spawner& spawn);

// shell.open: web and mail addresses go to the launcher chain as they are; a local path
// (absolute, or a file: address) is opened like open_local_path; anything else is refused.
Outcome<Unit> open_target(const std::string& target, const Spawner& spawn);

}  // namespace orvane
