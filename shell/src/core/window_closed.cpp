#include "window_closed.h"

#include "path_grants.h"

namespace orvane {

void window_closed(App& app, const std::string& label) {
  app.state<PathGrants>().forget(label);
}

}  // namespace orvane
