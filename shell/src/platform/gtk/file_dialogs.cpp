// GtkFileChooserDialog from a FileDialogRequest: type filters as case-blind
// patterns (GTK 3 patterns are case-sensitive), the default path as the start
// folder and the proposed name or preselected file.
#include "file_dialogs.h"

#include <memory>
#include <string>

#include "gobject_ptr.h"
#include "host_window.h"

namespace orvane::gtk {

namespace {

using json = nlohmann::json;

void add_filters(GtkFileChooser* chooser, const std::vector<DialogFilter>& filters) {
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    // The name is already a copy inside GTK, and so is each pattern, so the temporary strings may
    // go at the end of their statements.
    for (const auto& e : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(e).c_str());
    // The chooser takes over the new filter's floating reference, so there is no unref here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// When saving, "/home/a/notes.txt" starts in "/home/a" with "notes.txt" in the name field, whether
// or not the file exists. When opening, the same path is preselected only if it exists. An
// existing directory just becomes the start folder, and an empty path leaves GTK's own choice.
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
  if (path.empty()) return;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  GCharPtr dir(g_path_get_dirname(path.c_str()));
  GCharPtr base(g_path_get_basename(path.c_str()));
  // For a bare name such as "notes.txt" the dirname is ".", which passes the directory test and
  // would move the chooser to the process's working directory.
  const bool has_folder = path.find('/') != std::string::npos;
  if (has_folder && g_file_test(dir.get(), G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir.get());
  if (saving) gtk_file_chooser_set_current_name(chooser, base.get());
  else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) gtk_file_chooser_set_filename(chooser, path.c_str());
}

// The shape follows the request, not the selection: with `multiple` one chosen file still gives a
// one-element array, without it a plain string, or null when GTK has no local path.
json chosen(GtkFileChooser* chooser, bool multiple) {
  if (!multiple) {
    GCharPtr name(gtk_file_chooser_get_filename(chooser));
    return name ? json(std::string(name.get())) : json(nullptr);
  }
  json out = json::array();
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* n = names; n; n = n->next) out.push_back(std::string(static_cast<char*>(n->data)));
  // The caller owns both the list and its strings, so both are freed once copied.
  g_slist_free_full(names, g_free);
  return out;
}

// Belongs to the "response" connection: made in show_file_dialog, freed in on_dialog_gone.
// `answered` keeps the reply to one call.
struct DialogRun {
  Reply reply;
  bool multiple = false;
  bool answered = false;
};

void on_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* run = static_cast<DialogRun*>(data);
  // Read before the dialog is destroyed below, since the selection goes with it. Any response but
  // accept, such as Escape, gives null.
  json value = response == GTK_RESPONSE_ACCEPT ? chosen(GTK_FILE_CHOOSER(dialog), run->multiple) : json(nullptr);
  // Set before the destroy, which drops the connection and so leads to on_dialog_gone; that would
  // otherwise reply a second time.
  run->answered = true;
  run->reply(InvokeResult::ok(std::move(value)));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// A dialog destroyed without an answer (its window closed) counts as cancelled.
void on_dialog_gone(gpointer data, GClosure*) {
  std::unique_ptr<DialogRun> run(static_cast<DialogRun*>(data));
  if (!run->answered) run->reply(InvokeResult::ok(nullptr));
}

struct QuestionRun {
  std::function<void(bool)> answer;
  bool answered = false;
};

void on_question_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* run = static_cast<QuestionRun*>(data);
  run->answered = true;
  run->answer(response == GTK_RESPONSE_ACCEPT);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Runs when the connection's closure is released, after an answer as well as without one, so it is
// the one place that frees `run`. No answer counts as a no.
void on_question_gone(gpointer data, GClosure*) {
  std::unique_ptr<QuestionRun> run(static_cast<QuestionRun*>(data));
  if (!run->answered) run->answer(false);
}

}  // namespace

void ask_to_open_linked_file(HostWindow* parent, const std::string& real_path, std::function<void(bool)> answer) {
  GtkWidget* dialog = gtk_message_dialog_new(parent ? parent->window() : nullptr, GTK_DIALOG_MODAL,
                                             GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s",
                                             "Open a file outside this document's folder?");
  // The path is shown as text (never as markup), with its links resolved.
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog), "%s\n\n%s", real_path.c_str(),
      "The link leads out of the folder of the open document. The new window may read and change this file.");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  // Enter pressed without a choice cancels, so opening takes a deliberate step.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  gtk_window_set_title(GTK_WINDOW(dialog), "Open linked file");
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  // The argument fills the struct's first field, and `answered` keeps its default of false.
  auto* run = glib_owned<QuestionRun>(std::move(answer));
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_question_response), run, on_question_gone, GConnectFlags(0));
  gtk_widget_show(dialog);
}

// Returns as soon as the dialog is shown; the reply comes later from the main loop, through
// on_dialog_response or on_dialog_gone. A save request takes precedence over `directory`.
void show_file_dialog(HostWindow* parent, const FileDialogRequest& request, Reply reply) {
  const bool saving = request.kind == FileDialogRequest::Kind::save;
  const auto action = saving              ? GTK_FILE_CHOOSER_ACTION_SAVE
                      : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(request.title.c_str(), parent ? parent->window() : nullptr, action,
                                                  "_Cancel", GTK_RESPONSE_CANCEL,
                                                  saving ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, request.multiple);
  // GTK asks about replacing an existing file before it emits the accept response, so
  // on_dialog_response sees only a confirmed name.
  if (saving) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, request.filters);
  apply_default_path(chooser, request.default_path, saving);
  // Closing the parent thereby ends the dialog too, and on_dialog_gone replies null.
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  // Arguments fill DialogRun in declaration order, so reordering its fields breaks this call.
  auto* run = glib_owned<DialogRun>(std::move(reply), request.multiple);
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_dialog_response), run, on_dialog_gone, GConnectFlags(0));
  gtk_widget_show(dialog);
}

}  // namespace orvane::gtk
