// A desktop file manager's part in a test: a small window whose whole area can be dragged, offering
// the files named on the command line, as a file manager offers them. The test
// drives the drag with the pointer. Usage: vellumo-drag-source FILE...

#include <gtk/gtk.h>

namespace {

GSList* files = nullptr;

// A list of files, which the toolkit offers in every form it knows for files (a URI list among
// them), as a file manager of the same toolkit does.
GdkContentProvider* on_prepare(GtkDragSource*, double, double, gpointer) {
  GdkFileList* list = gdk_file_list_new_from_list(files);
  GdkContentProvider* provider = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, list);
  g_boxed_free(GDK_TYPE_FILE_LIST, list);
  return provider;
}

void on_activate(GtkApplication* app, gpointer) {
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 240, 160);
  GtkWidget* label = gtk_label_new("Dateien");
  GtkDragSource* source = gtk_drag_source_new();
  gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
  g_signal_connect(source, "prepare", G_CALLBACK(on_prepare), nullptr);
  gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(source));
  gtk_window_set_child(GTK_WINDOW(window), label);
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = argc - 1; i >= 1; --i)
    files = g_slist_prepend(files, g_file_new_for_path(argv[i]));
  GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), nullptr);
  int status = g_application_run(G_APPLICATION(app), 1, argv);
  g_object_unref(app);
  return status;
}
