#pragma once
// The UTS #46 mapping step (nontransitional processing).

#include <string>

namespace qv::url::idna {

// Appends what `cp` maps to; ignored code points append nothing. Returns false if `cp` is disallowed.
[[nodiscard]] bool append_mapping(char32_t cp, std::u32string& out);

}  // namespace qv::url::idna
