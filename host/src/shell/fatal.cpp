/*
 * Writes the message, then ends the process through `std::exit`, which still runs static
 * destructors.
 */
#include "shell/fatal.hpp"

#include <cstdlib>

#include "base/diagnostics.hpp"

namespace qv::shell {

void fail_start(std::string_view message) {
  base::write_plain_line(base::Stream::err, message);
  std::exit(kFatalExitStatus);
}

}  // namespace qv::shell
