#pragma once
// The process's command-line arguments as the system reports them, position 0 included.
// Arguments that are not valid text are kept byte for byte (POSIX) or converted lossily (Windows).

#include <string>
#include <vector>

namespace qv::base {

[[nodiscard]] std::vector<std::string> process_arguments();

}  // namespace qv::base
