#pragma once
// The pages the main window shows in place of one that cannot be, compiled into the program from pages/.

#include <string_view>

namespace qv::embedded {

std::string_view page_stopped();
std::string_view page_unreachable();

}  // namespace qv::embedded
