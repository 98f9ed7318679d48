#include "framework/gtk/gtk_find_bar.hpp"

#include <memory>
#include <string>

namespace qv::framework::gtk {

namespace {

constexpr const char* kBarKey = "qv-find-bar";
// More matches than this are shown as "1000+": counting them all could hold up a long page.
constexpr guint kMaxMatches = 1000;

struct FindBar {
  GtkWidget* widget = nullptr;
  GtkEntry* entry = nullptr;
  GtkLabel* count = nullptr;
  WebKitWebView* view = nullptr;  // null once the view is finalized (a weak pointer)
  // Held until the bar goes: the view may be gone first, when the window is closed.
  WebKitFindController* controller = nullptr;
  std::string not_found;  // shown in place of the count
  guint matches = 0;
  guint current = 0;  // 1-based; 0 while nothing is found
  int step = 0;       // what the engine's next answer is for: 0 a new search, 1 the next match, -1 the previous
};

FindBar* bar_of(GtkWidget* widget) { return static_cast<FindBar*>(g_object_get_data(G_OBJECT(widget), kBarKey)); }

WebKitFindController* finder(const FindBar& bar) { return webkit_web_view_get_find_controller(bar.view); }

void show_count(FindBar& bar) {
  if (bar.matches == 0) {
    gtk_label_set_text(bar.count, gtk_entry_get_text_length(bar.entry) > 0 ? bar.not_found.c_str() : "");
    return;
  }
  const std::string total = bar.matches > kMaxMatches ? std::to_string(kMaxMatches) + "+" : std::to_string(bar.matches);
  gtk_label_set_text(bar.count, (std::to_string(bar.current) + "/" + total).c_str());
}

// A new search tells how many matches there are; a step to the next or previous match tells nothing
// useful (the engine answers 1), so the count stays and the position moves.
void on_found(WebKitFindController*, guint match_count, gpointer data) {
  auto& bar = *static_cast<FindBar*>(data);
  if (bar.step == 0 || bar.matches == 0) {
    // The engine answers G_MAXUINT where there are more matches than it was asked to count.
    bar.matches = match_count == G_MAXUINT ? kMaxMatches + 1 : match_count;
    bar.current = 1;
  } else {
    const guint shown = bar.matches > kMaxMatches ? kMaxMatches : bar.matches;
    if (bar.step > 0) {
      bar.current = bar.current >= shown ? 1 : bar.current + 1;
    } else {
      bar.current = bar.current <= 1 ? shown : bar.current - 1;
    }
  }
  show_count(bar);
}

void on_not_found(WebKitFindController*, gpointer data) {
  auto& bar = *static_cast<FindBar*>(data);
  bar.matches = 0;
  bar.current = 0;
  show_count(bar);
}

void search(FindBar& bar) {
  const char* text = gtk_entry_get_text(bar.entry);
  bar.step = 0;
  bar.current = 0;
  if (text == nullptr || *text == '\0') {
    webkit_find_controller_search_finish(finder(bar));
    bar.matches = 0;
    show_count(bar);
    return;
  }
  const guint options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
  webkit_find_controller_search(finder(bar), text, options, kMaxMatches);
}

void step(FindBar& bar, bool backwards) {
  if (gtk_entry_get_text_length(bar.entry) == 0) return;
  if (bar.matches == 0) {
    search(bar);
    return;
  }
  bar.step = backwards ? -1 : 1;
  if (backwards) {
    webkit_find_controller_search_previous(finder(bar));
  } else {
    webkit_find_controller_search_next(finder(bar));
  }
}

void close_bar(FindBar& bar) {
  if (!gtk_widget_get_visible(bar.widget)) return;
  gtk_widget_hide(bar.widget);
  webkit_find_controller_search_finish(finder(bar));
  bar.matches = 0;
  bar.current = 0;
  gtk_widget_grab_focus(GTK_WIDGET(bar.view));
}

void on_changed(GtkSearchEntry*, gpointer data) { search(*static_cast<FindBar*>(data)); }
void on_activate(GtkEntry*, gpointer data) { step(*static_cast<FindBar*>(data), false); }
void on_stop(GtkSearchEntry*, gpointer data) { close_bar(*static_cast<FindBar*>(data)); }
void on_previous_clicked(GtkButton*, gpointer data) { step(*static_cast<FindBar*>(data), true); }
void on_next_clicked(GtkButton*, gpointer data) { step(*static_cast<FindBar*>(data), false); }
void on_close_clicked(GtkButton*, gpointer data) { close_bar(*static_cast<FindBar*>(data)); }

// Shift+Enter goes back, and Escape closes the bar wherever the keyboard is inside it.
gboolean on_bar_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& bar = *static_cast<FindBar*>(data);
  if (event->keyval == GDK_KEY_Escape) {
    close_bar(bar);
    return TRUE;
  }
  const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
  if (enter && (event->state & GDK_SHIFT_MASK) != 0) {
    step(bar, true);
    return TRUE;
  }
  return FALSE;
}

// A new page has none of the old matches.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& bar = *static_cast<FindBar*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  bar.matches = 0;
  bar.current = 0;
  gtk_label_set_text(bar.count, "");
}

GtkWidget* icon_button(const char* icon, const std::string& name, GCallback clicked, FindBar* bar) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, name.c_str());
  atk_object_set_name(gtk_widget_get_accessible(button), name.c_str());  // an icon alone names nothing
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  g_signal_connect(button, "clicked", clicked, bar);
  return button;
}

// The window's widgets go in no fixed order: the view may already be finalized when the bar goes.
void on_destroyed(GtkWidget*, gpointer data) {
  std::unique_ptr<FindBar> bar(static_cast<FindBar*>(data));
  g_signal_handlers_disconnect_by_data(bar->controller, bar.get());
  g_object_unref(bar->controller);
  if (bar->view != nullptr) {
    g_signal_handlers_disconnect_by_data(bar->view, bar.get());
    g_object_remove_weak_pointer(G_OBJECT(bar->view), reinterpret_cast<gpointer*>(&bar->view));
  }
}

}  // namespace

GtkWidget* find_bar_new(WebKitWebView* view, const FindBarWords& words) {
  auto* bar = new FindBar{.view = view,
                          .controller = WEBKIT_FIND_CONTROLLER(g_object_ref(webkit_web_view_get_find_controller(view))),
                          .not_found = words.not_found};
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&bar->view));
  GtkWidget* frame = gtk_frame_new(nullptr);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "background");
  g_object_set(box, "margin", 4, nullptr);
  bar->widget = frame;
  bar->entry = GTK_ENTRY(gtk_search_entry_new());
  gtk_entry_set_placeholder_text(bar->entry, words.placeholder.c_str());
  atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(bar->entry)), words.placeholder.c_str());
  gtk_entry_set_width_chars(bar->entry, 24);
  bar->count = GTK_LABEL(gtk_label_new(""));
  gtk_label_set_width_chars(bar->count, 9);

  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(bar->entry), TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(bar->count), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), icon_button("go-up-symbolic", words.previous, G_CALLBACK(on_previous_clicked), bar),
                     FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), icon_button("go-down-symbolic", words.next, G_CALLBACK(on_next_clicked), bar),
                     FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box),
                     icon_button("window-close-symbolic", words.close, G_CALLBACK(on_close_clicked), bar), FALSE,
                     FALSE, 0);
  gtk_container_add(GTK_CONTAINER(frame), box);
  gtk_widget_show_all(box);
  gtk_widget_set_no_show_all(frame, TRUE);  // hidden until asked for

  gtk_widget_set_halign(frame, GTK_ALIGN_END);
  gtk_widget_set_valign(frame, GTK_ALIGN_START);
  g_object_set(frame, "margin", 8, nullptr);

  g_object_set_data(G_OBJECT(frame), kBarKey, bar);
  g_signal_connect(bar->entry, "search-changed", G_CALLBACK(on_changed), bar);
  g_signal_connect(bar->entry, "activate", G_CALLBACK(on_activate), bar);
  g_signal_connect(bar->entry, "stop-search", G_CALLBACK(on_stop), bar);
  g_signal_connect(frame, "key-press-event", G_CALLBACK(on_bar_key), bar);
  g_signal_connect(finder(*bar), "found-text", G_CALLBACK(on_found), bar);
  g_signal_connect(finder(*bar), "failed-to-find-text", G_CALLBACK(on_not_found), bar);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), bar);
  g_signal_connect(frame, "destroy", G_CALLBACK(on_destroyed), bar);
  return frame;
}

void open_find_bar(GtkWidget* widget) {
  FindBar* bar = bar_of(widget);
  if (bar == nullptr) return;
  gtk_widget_show(bar->widget);
  gtk_widget_grab_focus(GTK_WIDGET(bar->entry));
  gtk_editable_select_region(GTK_EDITABLE(bar->entry), 0, -1);
  // Reopened over the text it had: the matches are marked again.
  if (gtk_entry_get_text_length(bar->entry) > 0 && bar->matches == 0) search(*bar);
}

void find_again(GtkWidget* widget, bool backwards) {
  FindBar* bar = bar_of(widget);
  if (bar == nullptr) return;
  if (!gtk_widget_get_visible(bar->widget) || gtk_entry_get_text_length(bar->entry) == 0) {
    open_find_bar(widget);
    return;
  }
  step(*bar, backwards);
}

}  // namespace qv::framework::gtk
