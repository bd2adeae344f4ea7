// The folder dialog: a native file chooser that answers the chosen folder, or null when closed.
#include <filesystem>

#include "host/gtk_runtime.hpp"
#include "os/path_text.hpp"

namespace host::gtk {
namespace {

struct PendingDialog {
  Reply reply;
  bool multiple = false;
};

std::string text_option(const nlohmann::json& options, const char* key) {
  if (!options.is_object() || !options.contains(key) || !options[key].is_string()) return {};
  return options[key].get<std::string>();
}

bool flag_option(const nlohmann::json& options, const char* key) {
  return options.is_object() && options.contains(key) && options[key].is_boolean() &&
         options[key].get<bool>();
}

// A default path that does not exist yet (a folder still to be made) opens its nearest parent.
void show_default_path(GtkFileChooser* chooser, const std::string& default_path) {
  if (default_path.empty()) return;
  std::error_code error;
  std::filesystem::path shown = os::utf8_path(default_path);
  while (!shown.empty() && !std::filesystem::is_directory(shown, error)) {
    if (shown == shown.parent_path()) return;
    shown = shown.parent_path();
  }
  if (!shown.empty()) gtk_file_chooser_set_current_folder(chooser, shown.c_str());
}

nlohmann::json chosen(GtkFileChooser* chooser, bool multiple) {
  if (multiple) {
    nlohmann::json folders = nlohmann::json::array();
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = names; item != nullptr; item = item->next) {
      folders.push_back(static_cast<const char*>(item->data));
    }
    g_slist_free_full(names, g_free);
    return folders;
  }
  gchar* name = gtk_file_chooser_get_filename(chooser);
  if (name == nullptr) return nullptr;
  nlohmann::json folder = name;
  g_free(name);
  return folder;
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    pending->reply.resolve(chosen(GTK_FILE_CHOOSER(dialog), pending->multiple));
  } else {
    pending->reply.resolve(nullptr);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

void open_folder_dialog(Runtime& runtime, const nlohmann::json& options, Reply reply) {
  const bool folders = flag_option(options, "directory");
  const bool multiple = flag_option(options, "multiple");
  const std::string title = text_option(options, "title");
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.empty() ? nullptr : title.c_str(), runtime.window,
      folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  show_default_path(chooser, text_option(options, "defaultPath"));
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  auto* pending = new PendingDialog{std::move(reply), multiple};
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(on_response), pending,
      [](gpointer data, GClosure*) { delete static_cast<PendingDialog*>(data); }, GConnectFlags{});
  gtk_widget_show(dialog);
}

}  // namespace host::gtk
