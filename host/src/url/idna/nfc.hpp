#pragma once
// Unicode Normalization Form C.

#include <string>
#include <string_view>

namespace qv::url::idna {

// True when `text` is certainly NFC already (the NFC_Quick_Check answer Yes); false means "maybe not".
[[nodiscard]] bool is_nfc_quick(std::u32string_view text);

[[nodiscard]] std::u32string to_nfc(std::u32string_view text);

[[nodiscard]] bool is_nfc(std::u32string_view text);

}  // namespace qv::url::idna
