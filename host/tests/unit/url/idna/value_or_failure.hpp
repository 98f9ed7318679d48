#pragma once
// A domain_to_ascii result as one text, so a check compares it with the expected output and shows the
// failure's reason when there is one. Only the alternative the result holds is read.

#include <string>

#include <tl/expected.hpp>

namespace qv::url {

inline std::string value_or_failure(const tl::expected<std::string, std::string>& result) {
  return result ? *result : "<failure: " + result.error() + ">";
}

}  // namespace qv::url
