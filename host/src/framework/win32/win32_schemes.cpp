// Where the program's own schemes live for pages of the system web view.

#include "framework/platform.hpp"

namespace qv::framework::backend {

std::string scheme_base_address(std::string_view scheme) {
  // The system web view answers custom schemes only under http, at the host "<scheme>.localhost", and
  // such requests never reach the network.
  return "http://" + std::string(scheme) + ".localhost/";
}

}  // namespace qv::framework::backend
