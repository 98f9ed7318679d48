#pragma once
// The two service settings, fixed when the program is built.

#include <string_view>

namespace qv::definition {

// An absolute address of scheme and host only.
[[nodiscard]] std::string_view service_home_url();
// Lower-case host-name fragment without scheme, port or path.
[[nodiscard]] std::string_view service_domain();

}  // namespace qv::definition
