#pragma once
// Environment variables the program adds for libraries it loads: some switches of the web engine are
// read only from the environment. Programs started for the user (a browser, a file's handler) must
// get the user's environment, so these are listed for the code that starts them to take out again.

#include <string>
#include <vector>

namespace qv::base {

// Sets `name` to `value` unless the user's environment has it already (theirs is kept, and it is not
// listed). Only while the process has one thread: the environment is not thread-safe.
void add_program_variable(const std::string& name, const std::string& value);

// The names add_program_variable set.
[[nodiscard]] const std::vector<std::string>& program_variables();

}  // namespace qv::base
