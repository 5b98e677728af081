// The yardsticks of the counter programs' memory: the least GTK+ 2 program
// that shows a window, "Minimal Window", and ends when it is closed. With
// --counter-widgets the window holds what the counter window holds (a
// label above two buttons, the same texts) and nothing else: no worker, no
// monitor, no router. The difference between the two is the toolkit's own
// cost of showing text (fonts, Pango).
#include <gtk/gtk.h>

#include <cstring>

namespace {

void Add_Counter_Widgets(GtkWidget* window) {
  GtkWidget* rows = gtk_vbox_new(FALSE, 40);
  GtkWidget* buttons = gtk_hbox_new(TRUE, 20);
  gtk_box_pack_start(GTK_BOX(buttons), gtk_button_new_with_label(" Run "), TRUE, TRUE, 20);
  gtk_box_pack_start(GTK_BOX(buttons), gtk_button_new_with_label(" Quit "), TRUE, TRUE, 20);
  gtk_box_pack_start(GTK_BOX(rows), gtk_label_new("0"), TRUE, TRUE, 40);
  gtk_box_pack_start(GTK_BOX(rows), buttons, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), rows);
}

}

int main(int argc, char** argv) {
  gtk_set_locale();
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Minimal Window");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (argc == 2 && std::strcmp(argv[1], "--counter-widgets") == 0) Add_Counter_Widgets(window);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
