#pragma once
// Punycode (RFC 3492) with the parameters IDNA uses.

#include <string>
#include <string_view>

namespace qv::url::idna {

// Appends the Punycode form of `input` (without any "xn--" prefix). Returns false on arithmetic overflow.
[[nodiscard]] bool punycode_encode(std::u32string_view input, std::string& out);

// Appends the code points encoded by `input` (without the prefix); digits are accepted in either case.
// Returns false if `input` is not valid Punycode or encodes something that is not a Unicode scalar value.
[[nodiscard]] bool punycode_decode(std::u32string_view input, std::u32string& out);

}  // namespace qv::url::idna
