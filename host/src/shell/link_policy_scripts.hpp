#pragma once
// The page scripts of the link policy, embedded when the program is built from host/src/shell/scripts/.

#include <string_view>

namespace qv::shell {

// The link page script with the service domain written into it; generated per executable.
[[nodiscard]] std::string_view link_page_script();

// The opener plug-in's and the shell plug-in's page click scripts.
[[nodiscard]] std::string_view opener_click_script();
[[nodiscard]] std::string_view shell_click_script();

}  // namespace qv::shell
