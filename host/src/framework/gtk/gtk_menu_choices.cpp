#include "framework/gtk/gtk_menu_choices.hpp"

#include <memory>
#include <utility>

namespace qv::framework::gtk {

namespace {

using Chosen = std::function<void(const std::string&)>;

// What one item opens; the item's action holds it for as long as the menu lives.
struct Choice {
  std::shared_ptr<const Chosen> chosen;
  std::string address;
};

void on_item_activated(GAction*, GVariant*, gpointer data) {
  const auto& choice = *static_cast<const Choice*>(data);
  (*choice.chosen)(choice.address);
}

// The address an "open in a new window" item opens; null for every other item (and for a frame, which
// the hit test does not name).
const char* opens(WebKitContextMenuItem* item, WebKitHitTestResult* hit) {
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW: return webkit_hit_test_result_get_link_uri(hit);
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW: return webkit_hit_test_result_get_image_uri(hit);
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW: return webkit_hit_test_result_get_media_uri(hit);
    default: return nullptr;
  }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer data) {
  const auto& chosen = *static_cast<const std::shared_ptr<const Chosen>*>(data);
  for (GList* entry = webkit_context_menu_get_items(menu); entry != nullptr; entry = entry->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
    const char* address = opens(item, hit);
    GAction* action = address != nullptr ? webkit_context_menu_item_get_gaction(item) : nullptr;
    if (action == nullptr || !G_IS_SIMPLE_ACTION(action)) continue;
    g_signal_connect_data(action, "activate", G_CALLBACK(on_item_activated), new Choice{chosen, address},
                          [](gpointer choice, GClosure*) { delete static_cast<Choice*>(choice); }, GConnectFlags{});
  }
  return FALSE;  // the engine shows its menu
}

}  // namespace

void tell_new_window_choices(WebKitWebView* view, std::function<void(const std::string& address)> chosen) {
  g_signal_connect_data(view, "context-menu", G_CALLBACK(on_context_menu),
                        new std::shared_ptr<const Chosen>(std::make_shared<const Chosen>(std::move(chosen))),
                        [](gpointer held, GClosure*) { delete static_cast<std::shared_ptr<const Chosen>*>(held); },
                        GConnectFlags{});
}

}  // namespace qv::framework::gtk
