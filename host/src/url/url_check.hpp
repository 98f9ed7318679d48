#pragma once
// Structural checks of a parsed Url: offsets in order and pointing at the right separators,
// nothing left unencoded, hosts of the stated type. Used by tests and the fuzz target.

#include <string>

#include <tl/expected.hpp>

#include "url/url.hpp"

namespace qv::url {

// Returns the first broken invariant, in English.
[[nodiscard]] tl::expected<void, std::string> check_invariants(const Url& url);

}  // namespace qv::url
