#pragma once
// A notification a service page shows goes on the desktop under the program's name and icon; clicking
// it brings the window forward and tells the page.

#include <functional>

#include "desktop/notification.hpp"
#include "framework/window/hooks.hpp"

namespace qv::shell {

// The notification service's own name for a click on the notification itself.
inline constexpr std::string_view kNotificationClicked = "default";

[[nodiscard]] desktop::Notice page_notice(const framework::PageNotification& notification);

void show_page_notification(const framework::PageNotification& notification, std::function<void()> clicked);

}  // namespace qv::shell
