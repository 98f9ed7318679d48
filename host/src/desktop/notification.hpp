#pragma once
// Desktop notifications with actions, shown by the desktop's notification service.

#include <functional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace qv::desktop {

struct NoticeAction {
  std::string id;     // handed back when the user picks it
  std::string label;  // what the button says
};

struct Notice {
  std::string summary;
  std::string body;  // plain text; escaped where the service reads markup
  std::vector<NoticeAction> actions;
};

using NoticeShown = std::function<void(const tl::expected<void, std::string>&)>;
using NoticeActionPicked = std::function<void(const std::string& action_id)>;

// Asks the service to show `notice`; never blocks on it. `shown` is called once on the loop thread:
// with nothing when the service took it, with the reason otherwise (no service, no session bus).
// `picked` is called on the loop thread each time the user picks one of its actions.
void show_notice(const Notice& notice, NoticeActionPicked picked, NoticeShown shown);

}  // namespace qv::desktop
