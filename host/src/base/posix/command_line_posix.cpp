#include <fstream>
#include <iterator>

#include "base/command_line.hpp"

namespace qv::base {

std::vector<std::string> process_arguments() {
  // The entry point takes no arguments, so read them where the kernel keeps them: NUL-separated.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    arguments.emplace_back(raw, start, end - start);
    start = end + 1;
  }
  return arguments;
}

}  // namespace qv::base
