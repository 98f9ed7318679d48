#pragma once
// Script texts compiled into the framework.

#include <string_view>

namespace qv::embedded {

// The page bridge; contains the placeholder __QORVELAN_BRIDGE_CONFIG__.
std::string_view bridge_script();

}  // namespace qv::embedded
