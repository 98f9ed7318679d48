// Windows: the web view runtime shows its own download bar, so no notice is ever asked for here;
// a caller that asks anyway is told there is no service and falls back to its line.

#include "desktop/notification.hpp"

namespace qv::desktop {

void show_notice(const Notice&, NoticeActionPicked, NoticeShown shown) {
  shown(tl::unexpected(std::string("desktop notifications are not offered on this system")));
}

}  // namespace qv::desktop
