#pragma once
// The lossy UTF-8 decode the standard uses ("UTF-8 decode without BOM").

#include <string>
#include <string_view>

namespace qv::url {

// Appends `bytes` with each ill-formed sequence replaced by U+FFFD, as the WHATWG UTF-8 decoder does.
void append_utf8_lossy(std::string& out, std::string_view bytes);

}  // namespace qv::url
