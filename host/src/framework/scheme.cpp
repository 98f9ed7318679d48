/*
 * Builds the origin string of a registered scheme and short plain-text answers.
 */
#include "framework/scheme.hpp"

#include <utility>

#include "framework/platform.hpp"

namespace qv::framework {

std::string served_scheme_origin(std::string_view scheme) {
  std::string base = backend::scheme_base_address(scheme);
  if (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

SchemeResponse plain_text_response(int status, std::string text) {
  return {.status = status, .content_type = "text/plain; charset=utf-8", .headers = {}, .body = std::move(text)};
}

}  // namespace qv::framework
