// Precompiled header of the GTK/WebKitGTK platform layer: the toolkit headers
// are large, and only this folder includes them.
#pragma once
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>
