/* Baseline of the start-up benchmarks: a bare WebKitGTK window of 1200 x 800
 * that loads one file:// address (bench/bare_editor_page.mjs's page). When the
 * page's title becomes "shown" (its editor's first frame is out) it exits, or,
 * given "stay" as third argument, prints "shown" on its standard output and
 * stays open (for the memory benchmark, which ends it). Its website data lives
 * under the folder given as the second argument. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

static gboolean stay = FALSE;

static void on_title(WebKitWebView *view, GParamSpec *spec, gpointer data) {
  (void)spec; (void)data;
  const gchar *title = webkit_web_view_get_title(view);
  if (!title || strcmp(title, "shown") != 0) return;
  if (!stay) _exit(0);
  fputs("shown\n", stdout);
  fflush(stdout);
}

int main(int argc, char **argv) {
  if (argc < 3 || !gtk_init_check(NULL, NULL)) return 2;
  stay = argc > 3 && strcmp(argv[3], "stay") == 0;
  gchar *cache = g_build_filename(argv[2], "cache", NULL);
  gchar *data = g_build_filename(argv[2], "data", NULL);
  WebKitWebsiteDataManager *manager = webkit_website_data_manager_new(
      "base-data-directory", data, "base-cache-directory", cache, NULL);
  WebKitWebContext *context = webkit_web_context_new_with_website_data_manager(manager);
  if (g_file_test("/usr/bin/bwrap", G_FILE_TEST_IS_EXECUTABLE)) webkit_web_context_set_sandbox_enabled(context, TRUE);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GtkWidget *view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 1;
}
