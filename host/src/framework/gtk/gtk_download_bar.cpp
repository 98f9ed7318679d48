/*
 * Shows each download as a row whose widgets follow the download's own signals.
 * add_to_download_bar allocates a Row and passes it as data to the signal handlers;
 * "received-data" refreshes it, and "finished" or "failed" destroys its widget. The widget's
 * "destroy" handler is the one place that frees the Row, so it also goes when the whole bar is
 * destroyed. The bar shows itself with a row and hides again when only its separator is left.
 */
#include "framework/gtk/gtk_download_bar.hpp"

#include <memory>
#include <optional>
#include <string>

#include "framework/rules/download_progress.hpp"

namespace qv::framework::gtk {

namespace {

constexpr const char* kCancelLabelKey = "qv-download-bar-cancel";

// One download's row; lives as long as its widget.
struct Row {
  // The widget pointers are borrowed: the bar's container owns the bar, the bar owns the row's
  // widget, and that owns the progress bar.
  GtkWidget* widget = nullptr;
  GtkWidget* bar = nullptr;
  GtkProgressBar* progress = nullptr;
  WebKitDownload* download = nullptr;  // a reference of our own
  std::function<void()> cancel;
};

std::optional<std::uint64_t> expected_size(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  // A length of 0 means the size is unknown, which makes the row pulse instead of filling.
  const guint64 length = response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
  return length > 0 ? std::optional<std::uint64_t>(length) : std::nullopt;
}

void update(Row& row) {
  const std::uint64_t received = webkit_download_get_received_data_length(row.download);
  const auto total = expected_size(row.download);
  const std::string text = download_progress_text(received, total);
  gtk_progress_bar_set_text(row.progress, text.c_str());
  // What the bar's text says, for a screen reader (the bar itself tells only its value).
  atk_object_set_description(gtk_widget_get_accessible(GTK_WIDGET(row.progress)), text.c_str());
  if (const auto fraction = download_fraction(received, total)) {
    gtk_progress_bar_set_fraction(row.progress, *fraction);
  } else {
    // Without a fraction the block moves one step per call, so it advances only while data
    // arrives.
    gtk_progress_bar_pulse(row.progress);
  }
}

void on_received(WebKitDownload*, guint64, gpointer data) { update(*static_cast<Row*>(data)); }

void hide_when_empty(GtkWidget* bar) {
  GList* rows = gtk_container_get_children(GTK_CONTAINER(bar));
  // The first child is the separator above the rows.
  if (g_list_length(rows) <= 1) gtk_widget_hide(bar);
  // Frees only the list; the widgets in it still belong to the bar.
  g_list_free(rows);
}

void on_ended(WebKitDownload*, gpointer data) {
  auto* row = static_cast<Row*>(data);
  // Read before the destroy, because `row` is dangling after it.
  GtkWidget* bar = row->bar;
  gtk_widget_destroy(row->widget);  // frees the row
  hide_when_empty(bar);
}

// WebKit emits "finished" after "failed" as well; by then destroying the row has disconnected its
// handlers, so on_ended does not run twice.
void on_failed(WebKitDownload* download, GError*, gpointer data) { on_ended(download, data); }

void on_cancel_clicked(GtkButton*, gpointer data) {
  auto* row = static_cast<Row*>(data);
  // The copy keeps the function alive while it runs, even if the Row holding the original is freed
  // by the call.
  const auto cancel = row->cancel;  // the cancellation may end the row
  if (cancel) cancel();
}

void on_row_destroyed(GtkWidget*, gpointer data) {
  std::unique_ptr<Row> row(static_cast<Row*>(data));
  // Matches by data pointer, so only this row's handlers go and other listeners on the download
  // stay. It must come before the unref and the end of `row`, or a later signal would reach freed
  // memory.
  g_signal_handlers_disconnect_by_data(row->download, row.get());
  g_object_unref(row->download);
}

}  // namespace

GtkWidget* download_bar_new(const DownloadBarWords& words) {
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The bar keeps its own copy of the label for rows added later, so `words` need not outlive this
  // call.
  g_object_set_data_full(G_OBJECT(bar), kCancelLabelKey, g_strdup(words.cancel.c_str()), g_free);
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "background");
  GtkWidget* separator = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
  // Shown by itself, because a show-all call on the bar stops at the no-show-all flag set below.
  gtk_widget_show(separator);
  gtk_box_pack_start(GTK_BOX(bar), separator, FALSE, FALSE, 0);
  gtk_widget_set_no_show_all(bar, TRUE);  // shown by its first row, not with the window
  return bar;
}

void add_to_download_bar(GtkWidget* bar, WebKitDownload* download, const std::string& name,
                         std::function<void()> cancel) {
  auto* row = new Row{.widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12),
                      .bar = bar,
                      .progress = GTK_PROGRESS_BAR(gtk_progress_bar_new()),
                      .download = download,
                      .cancel = std::move(cancel)};
  // Paired with the unref in on_row_destroyed; it keeps the download valid for as long as the row
  // may read it.
  g_object_ref(download);
  g_object_set(row->widget, "margin", 6, nullptr);

  GtkWidget* label = gtk_label_new(name.c_str());
  // Cutting in the middle leaves both the start of a long name and its extension readable.
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_label_set_width_chars(GTK_LABEL(label), 24);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 48);
  gtk_progress_bar_set_show_text(row->progress, TRUE);
  gtk_widget_set_valign(GTK_WIDGET(row->progress), GTK_ALIGN_CENTER);
  // A screen reader names the progress by the file it is for.
  atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(row->progress)), name.c_str());
  GtkWidget* button =
      gtk_button_new_with_label(static_cast<const char*>(g_object_get_data(G_OBJECT(bar), kCancelLabelKey)));

  gtk_box_pack_start(GTK_BOX(row->widget), label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row->widget), GTK_WIDGET(row->progress), TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(row->widget), button, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar), row->widget, FALSE, FALSE, 0);

  g_signal_connect(button, "clicked", G_CALLBACK(on_cancel_clicked), row);
  g_signal_connect(download, "received-data", G_CALLBACK(on_received), row);
  g_signal_connect(download, "finished", G_CALLBACK(on_ended), row);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), row);
  g_signal_connect(row->widget, "destroy", G_CALLBACK(on_row_destroyed), row);

  // Fills in text and progress before the row appears, without waiting for the first
  // "received-data".
  update(*row);
  gtk_widget_show_all(row->widget);
  gtk_widget_show(bar);
}

}  // namespace qv::framework::gtk
