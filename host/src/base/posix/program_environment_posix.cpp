/*
 * Sets variables that are absent from the environment and records each name in one function-local
 * list, but only after setenv succeeds; program_variables returns that list by reference.
 */
#include <cstdlib>

#include "base/program_environment.hpp"

namespace qv::base {

namespace {

std::vector<std::string>& added() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

void add_program_variable(const std::string& name, const std::string& value) {
  if (std::getenv(name.c_str()) != nullptr) return;
  if (::setenv(name.c_str(), value.c_str(), /*overwrite=*/0) == 0) added().push_back(name);
}

const std::vector<std::string>& program_variables() { return added(); }

}  // namespace qv::base
