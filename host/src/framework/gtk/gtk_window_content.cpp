/*
 * Builds the widget tree of a browser-like window, with the web view above a download bar and a
 * find bar laid over both, and turns the window's key presses into browser commands. A press is
 * reduced to a KeyPress, browser_key picks the command and the phase it belongs to, and carry_out
 * acts on the view or the find bar. The two key handlers share one heap-allocated Parts, which
 * lives until the overlay is destroyed. The words are stored on each view, so that a popup can
 * take over its opener's.
 */
#include "framework/gtk/gtk_window_content.hpp"

#include <optional>

#include "framework/platform.hpp"
#include "framework/rules/browser_keys.hpp"
#include "framework/gtk/gtk_download_bar.hpp"
#include "framework/gtk/gtk_downloads.hpp"
#include "framework/gtk/gtk_find_bar.hpp"
#include "framework/window/hooks.hpp"

namespace qv::framework::gtk {

namespace {

// window_content stores a view's words under this key and popup_window_content reads them back
// from the opener, so both must use the same string.
constexpr const char* kWordsKey = "qv-window-words";

// Borrowed pointers for the key handlers: no references are held. The overlay's "destroy" handler
// frees the struct and still uses `window` then, so the window must be valid at that point.
struct Parts {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* find_bar = nullptr;
};

// The letter a key stands for on a Latin layout: on a Cyrillic or other layout the same key still
// gives the browser's Ctrl+R, as browsers do.
guint latin_keyval(const GdkEventKey& event) {
  // With Shift held the keyval is the capital, so Ctrl+Shift+R arrives as GDK_KEY_R; lower-casing
  // lets it match the same case, while Shift itself travels separately in KeyPress.
  const guint keyval = gdk_keyval_to_lower(event.keyval);
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return keyval;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event.window));
  // Looks the same physical key up in each of four layout groups, without modifiers so that
  // letters come out in lower case; the first group giving a to z wins. With Russian and US
  // layouts set up, the key that types "к" gives r in the US group. When no group has a Latin
  // letter, the original keyval is returned and matches no letter case.
  for (gint group = 0; group < 4; ++group) {
    guint translated = 0;
    if (gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode, static_cast<GdkModifierType>(0), group,
                                            &translated, nullptr, nullptr, nullptr) &&
        translated >= GDK_KEY_a && translated <= GDK_KEY_z) {
      return translated;
    }
  }
  return keyval;
}

KeyPress key_press(const GdkEventKey& event) {
  KeyPress press{.key = Key::other,
                 .ctrl = (event.state & GDK_CONTROL_MASK) != 0,
                 .alt = (event.state & GDK_MOD1_MASK) != 0,
                 .shift = (event.state & GDK_SHIFT_MASK) != 0};
  // These keys are matched on the raw keyval, and before the Ctrl test below, because F5 or
  // Alt+Left must work without Ctrl.
  switch (event.keyval) {
    case GDK_KEY_F3: press.key = Key::f3; return press;
    case GDK_KEY_F5: press.key = Key::f5; return press;
    case GDK_KEY_Left: press.key = Key::left; return press;
    case GDK_KEY_Right: press.key = Key::right; return press;
    default: break;
  }
  if (!press.ctrl) return press;  // letters only matter with Ctrl
  switch (latin_keyval(event)) {
    case GDK_KEY_f: press.key = Key::letter_f; break;
    case GDK_KEY_g: press.key = Key::letter_g; break;
    case GDK_KEY_p: press.key = Key::letter_p; break;
    case GDK_KEY_r: press.key = Key::letter_r; break;
    default: break;
  }
  return press;
}

void carry_out(const Parts& parts, BrowserCommand command) {
  WebKitWebView* view = parts.view;
  switch (command) {
    case BrowserCommand::reload: webkit_web_view_reload(view); break;
    case BrowserCommand::reload_from_network: webkit_web_view_reload_bypass_cache(view); break;
    case BrowserCommand::back:
      // With no page to go back to nothing happens, yet the key still counts as handled, since
      // handle returns true after carry_out.
      if (webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
      break;
    case BrowserCommand::forward:
      if (webkit_web_view_can_go_forward(view)) webkit_web_view_go_forward(view);
      break;
    case BrowserCommand::print: {
      // The dialog runs a loop of its own: not inside this key's handler.
      g_object_ref(view);
      // The view and the window may go away before the queued work runs, so each gets a reference
      // here that the lambda releases once the dialog has closed.
      auto* window = GTK_WINDOW(g_object_ref(parts.window));
      after_event([view, window] {
        WebKitPrintOperation* operation = webkit_print_operation_new(view);
        (void)webkit_print_operation_run_dialog(operation, window);
        g_object_unref(operation);
        g_object_unref(window);
        g_object_unref(view);
      });
      break;
    }
    case BrowserCommand::find: open_find_bar(parts.find_bar); break;
    case BrowserCommand::find_next: find_again(parts.find_bar, false); break;
    case BrowserCommand::find_previous: find_again(parts.find_bar, true); break;
  }
}

// Both phases do the same lookup, and `before_page` decides which of them acts: Alt+Left is
// carried out in the first, Ctrl+R in the second. True ends the key's delivery; false lets it
// travel on.
bool handle(GdkEventKey* event, const Parts& parts, bool before_page) {
  const auto key = browser_key(key_press(*event));
  if (!key || key->before_page != before_page) return false;
  carry_out(parts, key->command);
  return true;
}

// The window sees every key before its focus does; the engine answers a key it sends to the page
// only later, and hands back the ones the page left alone, which then reach the handler that runs
// after the focus has had them.
gboolean on_key_before(GtkWidget*, GdkEventKey* event, gpointer data) {
  return handle(event, *static_cast<Parts*>(data), true) ? TRUE : FALSE;
}

gboolean on_key_after(GtkWidget*, GdkEventKey* event, gpointer data) {
  return handle(event, *static_cast<Parts*>(data), false) ? TRUE : FALSE;
}

}  // namespace

// Returns a floating overlay, which the container it is added to takes over. The overlay's
// destruction also ends the key handling on `window`.
GtkWidget* window_content(GtkWindow* window, WebKitWebView* view, const WindowWords& words) {
  // Kept with the view, for the popups its page opens.
  g_object_set_data_full(G_OBJECT(view), kWordsKey, new WindowWords(words),
                         [](gpointer data) { delete static_cast<WindowWords*>(data); });
  auto* parts = new Parts{.window = window, .view = view, .find_bar = find_bar_new(view, words.find_bar)};
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The view expands into all the spare height, while the download bar, packed without expansion,
  // takes only what it asks for.
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(view), TRUE, TRUE, 0);
  GtkWidget* downloads = download_bar_new(words.download_bar);
  gtk_box_pack_start(GTK_BOX(column), downloads, FALSE, FALSE, 0);
  show_downloads_in(view, downloads);

  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), column);
  // As an overlay child the find bar floats above the column, so opening it does not resize the
  // page.
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), parts->find_bar);
  // Shown one by one, which leaves the visibility of the two bars untouched; gtk_widget_show_all
  // on the overlay would reach them too.
  gtk_widget_show(GTK_WIDGET(view));
  gtk_widget_show(column);
  gtk_widget_show(overlay);

  // Both connections pass the same `parts` pointer, which is what the disconnect by data below
  // matches to remove the two together.
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_before), parts);
  g_signal_connect_after(window, "key-press-event", G_CALLBACK(on_key_after), parts);
  g_signal_connect(overlay, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* owned = static_cast<Parts*>(data);
                     // Must come before the delete: the window can outlive the overlay, and a
                     // later key press would otherwise reach a freed Parts.
                     g_signal_handlers_disconnect_by_data(owned->window, owned);
                     delete owned;
                   }),
                   parts);
  return overlay;
}

GtkWidget* popup_window_content(GtkWindow* window, WebKitWebView* view, WebKitWebView* opener) {
  // Null when the opener's content was not built by window_content; default words are used then.
  // The popup's view gets its own copy, so a popup opened from a popup inherits the words as well.
  const auto* words = static_cast<const WindowWords*>(g_object_get_data(G_OBJECT(opener), kWordsKey));
  return window_content(window, view, words != nullptr ? *words : WindowWords{});
}

}  // namespace qv::framework::gtk
