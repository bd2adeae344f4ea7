// A stand-in for the real Nolt: a small window that says it runs and with which arguments.
// It records each start in "last-start.txt" in its working folder so tests can see how it came up.
#include <gtk/gtk.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string joined_arguments(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

void on_close_clicked(GtkButton* /*button*/, gpointer window) {
  gtk_window_close(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string arguments = joined_arguments(argc, argv);
  std::ofstream("last-start.txt") << arguments << '\n';
  std::cout << "Nolt demo running, arguments: " << arguments << std::endl;

  if (!gtk_init_check(&argc, &argv)) {
    // No display: stay up until asked to stop (taskkill sends SIGTERM).
    pause();
    return 0;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Nolt");
  gtk_window_set_default_size(GTK_WINDOW(window), 360, 200);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(box), 24);
  GtkWidget* title = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(title), "<big><b>Nolt çalışıyor</b></big>");
  const std::string detail =
      "Argümanlar: " + (arguments.empty() ? std::string("(yok)") : arguments);
  GtkWidget* label = gtk_label_new(detail.c_str());
  GtkWidget* button = gtk_button_new_with_label("Kapat");
  g_signal_connect(button, "clicked", G_CALLBACK(on_close_clicked), window);
  gtk_box_pack_start(GTK_BOX(box), title, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
