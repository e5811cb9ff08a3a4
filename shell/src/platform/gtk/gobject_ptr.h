// RAII owners for GLib/GObject references used by the platform layer, and
// the hand-over of C++ objects to GLib as callback or object data:
// `glib_owned<T>(args...)` makes a T that GLib then owns, and `glib_free<T>`
// is the destroy notification that frees it.
#pragma once
#include <glib-object.h>

#include <memory>
#include <utility>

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

template <class T, class... Args>
T* glib_owned(Args&&... args) {
  return std::make_unique<T>(std::forward<Args>(args)...).release();
}

template <class T>
void glib_free(gpointer p) {
  std::unique_ptr<T> owned(static_cast<T*>(p));
}

}  // namespace orvane::gtk
