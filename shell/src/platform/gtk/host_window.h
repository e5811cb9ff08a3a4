// HostWindow: one top-level GTK window holding one web view on a page of the
// app origin, made from a WindowConfig (size, title, icon, zoom keys).
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app_config.h"
#include "gtk_host.h"

namespace orvane::gtk {

class HostWindow {
 public:
  HostWindow(GtkHost& host, const WindowConfig& config);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  const WindowConfig& config() const { return config_; }
  GtkHost& host() const { return host_; }
  GtkWindow* window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }
  void set_title(const std::string& title);
  // The application page the window was opened on, as configured and as the
  // web engine spelt it when the window loaded it.
  const std::string& page_address() const { return page_address_; }
  const std::string& engine_address() const { return engine_address_; }
  void set_engine_address(std::string address) { engine_address_ = std::move(address); }

 private:
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_close_requested(WebKitWebView*, gpointer self);
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_close_answer(GObject* view, GAsyncResult* result, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  GtkHost& host_;
  WindowConfig config_;
  GtkWidget* window_ = nullptr;   // owned by GTK until destroyed
  WebKitWebView* view_ = nullptr; // child of window_
  std::string page_address_;
  std::string engine_address_;
  GCancellable* close_question_ = nullptr;  // owned; set while the page has the close question
};

}  // namespace orvane::gtk
