#pragma once
// A file of the built-in front-end, embedded when the program is built.

#include <cstdint>
#include <span>
#include <string_view>

namespace qv::definition {

struct EmbeddedFile {
  std::string_view path;  // begins with "/"
  std::span<const std::uint8_t> content;
};

}  // namespace qv::definition
