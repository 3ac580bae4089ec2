// gtkwin: one plain GTK 3 window, for the tests that need a client of a toolkit's own (a native
// Wayland window with GDK_BACKEND=wayland).
//
//   gtkwin TITLE [WIDTH HEIGHT]
//
// Serves until its window is closed or it is killed.
#include <gtk/gtk.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), argc > 1 ? argv[1] : "gtkwin");
  const int w = argc > 3 ? atoi(argv[2]) : 400, h = argc > 3 ? atoi(argv[3]) : 300;
  gtk_window_set_default_size(GTK_WINDOW(window), w, h);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
