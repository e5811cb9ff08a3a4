// generate_app_context: the configuration record, the embedded files and the
// bridge scripts, checked before the application is built from them.
#include "app_context.h"

#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "content_policy.h"

namespace orvane {

namespace {

bool fault_switch_on() {
  const char* v = std::getenv("ORVANE_TEST_FAIL_CONTEXT");
  return v && std::string_view(v) == "1";
}

}  // namespace

AppContext generate_app_context() {
  if (fault_switch_on()) throw std::runtime_error("failure requested by ORVANE_TEST_FAIL_CONTEXT");
  AppContext ctx{app_config(), FileTable(orvane_front_files()), bridge_scripts(), {}};
  for (const auto& w : ctx.config.windows)
    if (!ctx.files.resolve(w.page)) throw std::runtime_error("the embedded front end has no page " + w.page);
  if (ctx.config.icon.rgba.size() != std::size_t(ctx.config.icon.width * ctx.config.icon.height * 4))
    throw std::runtime_error("the window icon has the wrong size");
  ctx.content_policy = content_policy(ctx.config.app_origin(), ctx.config.app_scheme, ctx.config.asset_scheme,
                                      ctx.files.script_digests());
  return ctx;
}

}  // namespace orvane
