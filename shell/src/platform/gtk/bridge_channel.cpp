// A message arrives on the main thread with its reply handle; the request runs
// on the worker pool; the JSON reply is handed back on the main thread. Requests
// from pages that are not of the app origin, or without the window's channel
// key (any frame but the top one), are refused without running.
#include "bridge_channel.h"

#include <memory>
#include <string>
#include <string_view>

#include "bridge_host.h"
#include "bridge_protocol.h"
#include "channel_key.h"
#include "gobject_ptr.h"
#include "host_window.h"
#include "navigation_policy.h"

namespace orvane::gtk {

namespace {

struct Channel {
  GtkHost* host;
  std::string label;
  std::string key;
};

struct Job {
  GtkHost* host;
  InvokeRequest request;
  WebKitScriptMessageReply* reply;  // one reference, dropped in deliver()
  JSCContext* js;                   // one reference, dropped in deliver()
  std::string answer;
};

gboolean deliver(gpointer data) {
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  GObjectPtr<JSCValue> value(jsc_value_new_string(job->js, job->answer.c_str()));
  webkit_script_message_reply_return_value(job->reply, value.get());
  webkit_script_message_reply_unref(job->reply);
  g_object_unref(job->js);
  return G_SOURCE_REMOVE;
}

void run_job(gpointer data, gpointer) {
  auto* job = static_cast<Job*>(data);
  GtkHost& host = *job->host;
  job->answer = encode_bridge_reply(answer_bridge_request(host, job->request));
  g_idle_add(deliver, job);
  --host.pending_requests;
}

void answer_now(WebKitScriptMessageReply* reply, JSCValue* value, const std::string& error) {
  const std::string text = encode_bridge_reply(InvokeResult::fail(error));
  GObjectPtr<JSCValue> answer(jsc_value_new_string(jsc_value_get_context(value), text.c_str()));
  webkit_script_message_reply_return_value(reply, answer.get());
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto& channel = *static_cast<Channel*>(data);
  HostWindow* window = channel.host->find_window(channel.label);
  const char* page = window ? webkit_web_view_get_uri(window->view()) : nullptr;
  if (!is_app_address(page, channel.host->app.context().config)) {
    answer_now(reply, value, "not allowed: the page is not of the application");
    return TRUE;
  }
  GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  auto request = text ? strip_channel_key(text.get(), channel.key) : std::nullopt;
  if (!request) {
    answer_now(reply, value, "not allowed: the request does not come from the window's own page");
    return TRUE;
  }
  auto call = read_bridge_call(*request);
  if (!call.ok()) {
    answer_now(reply, value, call.error());
    return TRUE;
  }
  auto job = std::make_unique<Job>(Job{channel.host, {channel.label, page, std::move(call.value().command),
                                                      std::move(call.value().args), call.value().host_command},
                                       webkit_script_message_reply_ref(reply),
                                       JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), {}});
  ++channel.host->pending_requests;
  g_thread_pool_push(channel.host->requests, job.release(), nullptr);
  return TRUE;
}

void add_bridge_scripts(WebKitUserContentManager* content, const AppConfig& config, std::span<const BridgeScript> scripts,
                        const std::string& key) {
  const std::string pattern = config.app_origin() + "/*";
  const char* allow[] = {pattern.c_str(), nullptr};
  for (const auto& script : scripts) {
    const std::string source = with_channel_key(script.source, key);
    WebKitUserScript* user = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, user);
    webkit_user_script_unref(user);
  }
}

}  // namespace

WebKitUserContentManager* make_content_manager(GtkHost& host, const std::string& label) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string key = make_channel_key();
  add_bridge_scripts(content, host.app.context().config, host.app.context().bridge_scripts, key);
  const std::string channel_name(kBridgeChannel);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, channel_name.c_str(), nullptr);
  const std::string signal = "script-message-with-reply-received::" + channel_name;
  auto channel = std::make_unique<Channel>(Channel{&host, label, key});
  g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_message), channel.release(),
                        [](gpointer p, GClosure*) { std::unique_ptr<Channel>(static_cast<Channel*>(p)); },
                        GConnectFlags(0));
  return content;
}

GThreadPool* make_request_pool() { return g_thread_pool_new(run_job, nullptr, -1, FALSE, nullptr); }

}  // namespace orvane::gtk
