/*
 * Builds each line, newline included, in one string sized up front, then hands it to
 * write_to_stream in a single call; the two writers differ only in the prefix.
 */
#include "base/diagnostics.hpp"

#include <string>

namespace qv::base {

namespace {
constexpr std::string_view kPrefix = "[Qorvelan] ";
}

void write_line(Stream stream, std::string_view message) {
  std::string line;
  line.reserve(kPrefix.size() + message.size() + 1);
  line.append(kPrefix).append(message).push_back('\n');
  write_to_stream(stream, line);
}

void write_plain_line(Stream stream, std::string_view message) {
  std::string line;
  line.reserve(message.size() + 1);
  line.append(message).push_back('\n');
  write_to_stream(stream, line);
}

}  // namespace qv::base
