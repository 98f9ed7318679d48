#include "base/constant_time.hpp"

namespace qv::base {

bool constant_time_equal(std::string_view given, std::string_view expected) noexcept {
  // Every byte of the expected text is visited whatever the given text holds, and differences are
  // gathered with OR so no branch depends on the content. The volatile accumulator keeps the compiler
  // from turning the loop back into an early-exit comparison.
  volatile unsigned char difference = given.size() == expected.size() ? 0 : 1;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const unsigned char other = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    difference = static_cast<unsigned char>(difference | (other ^ static_cast<unsigned char>(expected[i])));
  }
  return difference == 0;
}

}  // namespace qv::base
