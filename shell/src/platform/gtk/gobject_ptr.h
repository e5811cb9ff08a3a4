// RAII owners for GLib/GObject references used by the platform layer.
#pragma once
#include <glib-object.h>

#include <memory>

namespace orvane::gtk {

struct GObjectUnref {
  void operator()(gpointer p) const { if (p) g_object_unref(p); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

}  // namespace orvane::gtk
