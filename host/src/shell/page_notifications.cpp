/*
 * Turns a page's notification into a desktop notice and routes the outcome back: the
 * kNotificationClicked action runs the caller's callback, and a notice that could not be shown
 * becomes one line on standard error.
 */
#include "shell/page_notifications.hpp"

#include <string>

#include "base/diagnostics.hpp"

namespace qv::shell {

desktop::Notice page_notice(const framework::PageNotification& notification) {
  // The click's action is not a button: services show it as the notification itself.
  return {.summary = notification.title,
          .body = notification.body,
          .actions = {{std::string(kNotificationClicked), "Ochish"}}};
}

void show_page_notification(const framework::PageNotification& notification, std::function<void()> clicked) {
  desktop::show_notice(
      page_notice(notification),
      [clicked = std::move(clicked)](const std::string& action) {
        // Other action names are ignored, and the second test matters because calling an empty
        // std::function throws.
        if (action == kNotificationClicked && clicked) clicked();
      },
      [title = notification.title](const tl::expected<void, std::string>& shown) {
        if (!shown) {
          base::write_line(base::Stream::err, "Failed to show the page's notification '" + title + "': " + shown.error());
        }
      });
}

}  // namespace qv::shell
