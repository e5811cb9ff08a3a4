// The handlers this file answers, by operation name; the grant is checked
// first. File and shell operations are offered only once their host service
// is installed (host_services.cpp); paths and events are the application
// layer's own and always offered.
#include "bridge_services.h"

#include <functional>
#include <map>

#include "app.h"
#include "base64.h"
#include "host_fs.h"

namespace orvane {
namespace {

using json = nlohmann::json;

// Answers a bridge request in stages: route separates host commands from service operations, and
// run_service checks the arguments, the grant and the window's paths before one handler runs.
// After a success, learn_from adds paths to env.paths, so earlier answers widen what the same
// window may reach later. Argument readers throw BadArgs from inside a handler, and run_service
// turns it into a failed result; it is not a std::exception, so it needs its own catch.
struct BadArgs {
  std::string text;
};

std::string text_arg(const json& args, const char* key, std::string_view op) {
  // The contains test must come before the index, because indexing a const JSON object with an
  // absent key is undefined. An empty text passes.
  if (!args.is_object() || !args.contains(key) || !args[key].is_string())
    throw BadArgs{"invalid args `" + std::string(key) + "` for " + std::string(op) + ": expected a text"};
  return args[key].get<std::string>();
}

// An optional switch: absent or null is false.
bool flag_arg(const json& args, const char* key, std::string_view op) {
  if (!args.is_object() || !args.contains(key) || args[key].is_null()) return false;
  if (!args[key].is_boolean())
    throw BadArgs{"invalid args `" + std::string(key) + "` for " + std::string(op) + ": expected true or false"};
  return args[key].get<bool>();
}

std::vector<std::string> paths_arg(const json& args, std::string_view op) {
  // Built up front because two checks throw it. An empty array is accepted and gives an empty
  // list.
  const BadArgs bad{"invalid args `paths` for " + std::string(op) + ": expected texts"};
  if (!args.is_object() || !args.contains("paths") || !args["paths"].is_array()) throw bad;
  std::vector<std::string> out;
  for (const auto& p : args["paths"]) {
    if (!p.is_string()) throw bad;
    out.push_back(p.get<std::string>());
  }
  return out;
}

// Carries an Outcome over to an InvokeResult. Unit has no value to show the page, so it becomes
// JSON null, and the constexpr branch keeps a conversion of Unit to JSON from being compiled.
template <class T>
InvokeResult reply(const Outcome<T>& o) {
  if (!o.ok()) return InvokeResult::fail(o.error());
  if constexpr (std::is_same_v<T, Unit>) return InvokeResult::ok(nullptr);
  else return InvokeResult::ok(json(o.value()));
}

using Handler = std::function<InvokeResult(const json&, const ServiceEnv&, std::string_view op)>;

// Built once on first use and never changed, so several workers can read it and service_handlers
// can keep references into it. The transparent comparator lets a lookup use any type that compares
// with std::string.
const std::map<std::string, Handler, std::less<>>& handlers() {
  static const std::map<std::string, Handler, std::less<>> table = {
      {"fs.read_text_file", [](const json& a, const ServiceEnv&, auto op) { return reply(fs_read_text(text_arg(a, "path", op))); }},
      {"fs.read_file", [](const json& a, const ServiceEnv&, auto op) {
         auto bytes = fs_read_bytes(text_arg(a, "path", op));
         if (!bytes.ok()) return InvokeResult::fail(bytes.error());
         // JSON text must be valid UTF-8, which file bytes need not be, so they travel as base64.
         return InvokeResult::ok(base64_encode(std::string_view(reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size())));
       }},
      {"fs.write_text_file", [](const json& a, const ServiceEnv&, auto op) {
         // Read in its own statement so that a request lacking both arguments is always told about
         // the path first; the evaluation order inside one call is not fixed.
         auto path = text_arg(a, "path", op);
         return reply(fs_write_bytes(path, text_arg(a, "text", op)));
       }},
      {"fs.write_file", [](const json& a, const ServiceEnv&, auto op) {
         auto path = text_arg(a, "path", op);
         auto data = base64_decode(text_arg(a, "data", op));
         if (!data) throw BadArgs{"invalid args `data` for " + std::string(op) + ": expected base64 text"};
         return reply(fs_write_bytes(path, *data));
       }},
      {"fs.exists", [](const json& a, const ServiceEnv&, auto op) { return reply(fs_exists(text_arg(a, "path", op))); }},
      {"fs.mkdir", [](const json& a, const ServiceEnv&, auto op) {
         return reply(fs_mkdir(text_arg(a, "path", op), flag_arg(a, "recursive", op)));
       }},
      {"path.basename", [](const json& a, const ServiceEnv&, auto op) { return reply(path_basename(text_arg(a, "path", op))); }},
      {"path.dirname", [](const json& a, const ServiceEnv&, auto op) { return reply(path_dirname(text_arg(a, "path", op))); }},
      {"path.join", [](const json& a, const ServiceEnv&, auto op) { return reply(path_join(paths_arg(a, op))); }},
      {"path.resolve", [](const json& a, const ServiceEnv& env, auto op) { return reply(path_resolve(paths_arg(a, op), env.cwd)); }},
      {"path.resolve_directory", [](const json& a, const ServiceEnv& env, auto op) {
         auto which = text_arg(a, "directory", op);
         if (which == "document") return reply(document_dir(env.env));
         if (which == "resource") return reply(resource_dir(env.executable));
         return InvokeResult::fail("unknown folder: " + which);
       }},
      {"shell.open", [](const json& a, const ServiceEnv& env, auto op) { return reply(open_target(text_arg(a, "path", op), env.spawn)); }},
      {"event.listen", [](const json& a, const ServiceEnv&, auto op) {
         // Called for its check alone: the event name must be a text, and nothing is recorded
         // here.
         text_arg(a, "event", op);
         return InvokeResult::ok(nullptr);
       }},
  };
  return table;
}

// The path arguments of any operation ("path", "paths", a dialog's "defaultPath"): one
// holding a NUL character is refused, since every system call would stop at it.
std::optional<std::string> nul_path_arg(const json& args, std::string_view op) {
  if (!args.is_object()) return std::nullopt;
  // Values that are not texts count as free of NUL here; their type is left to the argument
  // readers.
  const auto has_nul = [](const json& v) {
    return v.is_string() && v.get_ref<const std::string&>().find('\0') != std::string::npos;
  };
  for (const char* key : {"path", "paths", "defaultPath"}) {
    auto it = args.find(key);
    if (it == args.end()) continue;
    bool bad = has_nul(*it);
    if (it->is_array())
      for (const auto& p : *it) bad = bad || has_nul(p);
    if (bad) return "invalid args `" + std::string(key) + "` for " + std::string(op) + ": the path holds a NUL character";
  }
  return std::nullopt;
}

// Decides which access run_service asks of the path grants. An fs operation missing from this list
// is checked for read access only, so a new one that writes must be added.
bool is_write(std::string_view op) {
  return op == "fs.write_text_file" || op == "fs.write_file" || op == "fs.write" || op == "fs.open" ||
         op == "fs.mkdir";
}

// What an answered request gives the window: the files a dialog chose, the folder of a
// document read or written through a path of its own, the folders the host named.
void learn_from(PathGrants& paths, const InvokeRequest& req, const json& value) {
  // Runs only after a success. A dialog may answer with one text or an array of them; any other
  // value, such as null, grants nothing.
  const auto& op = req.command;
  if (op == "dialog.open" || op == "dialog.save") {
    if (value.is_string()) paths.grant_chosen(req.window, value.get<std::string>());
    if (value.is_array())
      for (const auto& v : value)
        if (v.is_string()) paths.grant_chosen(req.window, v.get<std::string>());
  } else if (op == "fs.read_text_file" || op == "fs.write_text_file") {
    // The index needs no check because the handler has already read this argument as a text.
    paths.note_document(req.window, req.args["path"].get<std::string>());
  } else if (op == "path.resolve_directory" && value.is_string()) {
    const std::string folder = value.get<std::string>();
    // Only "document" and "resource" succeed in the handler, so the other branch means the
    // resource folder.
    if (req.args["directory"] == "document") {
      // A document that has no file yet keeps its images in the documents folder.
      paths.grant_document_folder(req.window, folder);
    } else {
      // The built editor file the export looks for, in or beside the resource folder.
      paths.grant_folder(req.window, folder, PathAccess::read);
      paths.grant_file(req.window, lexically_normal(folder + "/../Orvane.html"), PathAccess::read);
    }
  }
}

// The value the grant's scope is checked against, when the operation has a scope.
std::optional<std::string> scoped_value(std::string_view op, const json& args) {
  // Nothing can mean two things, an operation without a scope or a missing path; run_service tells
  // them apart by asking is_scoped_operation again.
  if (!is_scoped_operation(op) || !args.is_object() || !args.contains("path") || !args["path"].is_string()) return std::nullopt;
  return args["path"].get<std::string>();
}

}  // namespace

// A dot anywhere in the name is enough, so a host command with a dot in its name is reached only
// through core.invoke.
bool is_service_operation(std::string_view name) { return name.find('.') != std::string_view::npos; }

PageKind page_kind(std::string_view page_url, std::string_view app_origin) {
  // The slash must follow the origin directly, or a longer host name beginning with the same
  // letters would count as local. The size test keeps that index in range, and makes the bare
  // origin remote.
  if (page_url.size() > app_origin.size() && page_url.starts_with(app_origin) &&
      page_url[app_origin.size()] == '/')
    return PageKind::local;
  return PageKind::remote;
}

// Each wrapper holds a reference to a handler in the static table, not a copy, and passes on just
// the arguments, environment and operation name.
std::vector<std::pair<std::string, ServiceHandler>> service_handlers(std::string_view prefix) {
  std::vector<std::pair<std::string, ServiceHandler>> out;
  for (const auto& [name, handler] : handlers())
    if (name.starts_with(prefix))
      out.emplace_back(name, [&h = handler](const ServiceRequest& r) { return h(r.args, r.env, r.operation); });
  return out;
}

InvokeResult run_service(const InvokeRequest& req, PageKind page, const ServiceEnv& env,
                         PlatformServices& platform, const ServiceTable& services) {
  if (auto nul = nul_path_arg(req.args, req.command)) return InvokeResult::fail(*nul);
  auto value = scoped_value(req.command, req.args);
  GrantRequest check{req.command, page, req.window, std::nullopt};
  if (value) check.scoped_value = *value;
  // A scoped request without its path is answered as bad arguments, not as a refusal.
  if (is_scoped_operation(req.command) && !value && is_allowed(app_grant(), {req.command, page, req.window, "/"}))
    return InvokeResult::fail("invalid args `path` for " + req.command + ": expected a text");
  if (!is_allowed(app_grant(), check)) return InvokeResult::fail(not_allowed_text(req.command));
  // A second gate for file operations, after the grant. With no env.paths, a file operation that
  // has a scoped value is refused.
  if (value && req.command.starts_with("fs.") &&
      !(env.paths && env.paths->admits(req.window, *value, is_write(req.command) ? PathAccess::read_write : PathAccess::read)))
    return InvokeResult::fail(not_allowed_text(req.command));
  try {
    // Stands when no branch below finds a handler.
    InvokeResult result = InvokeResult::fail(req.command + " is not offered by this host");
    // This test comes first so that a host service operation absent from services is not looked up
    // in handlers() instead; that keeps files and shell closed until they are installed.
    if (is_host_service_operation(req.command)) {
      if (const ServiceHandler* handler = services.find(req.command))
        result = (*handler)(ServiceRequest{req.args, req.command, req.window, env, platform});
    } else if (is_platform_operation(req.command)) {
      result = run_platform_operation(platform, req.window, req.command, req.args, env.new_window);
    } else if (auto it = handlers().find(req.command); it != handlers().end()) {
      result = it->second(req.args, env, req.command);
    }
    if (result.succeeded() && env.paths) learn_from(*env.paths, req, *result.value);
    return result;
  } catch (const BadArgs& bad) {
    return InvokeResult::fail(bad.text);
  } catch (const std::exception& e) {  // a request never ends the host
    return InvokeResult::fail(e.what());
  }
}

// The app and platform are held by reference and must outlive the router.
BridgeRouter::BridgeRouter(App& app, PlatformServices& platform, ServiceEnv env)
    : app_(app), platform_(platform), env_(std::move(env)) {}

InvokeResult BridgeRouter::route(const InvokeRequest& request) const {
  // core.invoke reaches the host's commands only, whatever the name looks like.
  if (request.host_command || !is_service_operation(request.command)) return app_.invoke(request);
  // Needs a HostServiceRegistry among the app's managed state, since state() throws without one,
  // and does so before run_service and its catches are entered.
  return run_service(request, page_kind(request.page_url, app_.context().config.app_origin()), env_, platform_,
                     app_.state<HostServiceRegistry>().table());
}

}  // namespace orvane
