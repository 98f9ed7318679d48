/*
 * Declares the window icon's 4096 RGBA bytes: 1024 pixels of 4 bytes.
 */
#pragma once

#include <array>
#include <cstdint>

namespace qv::definition {
extern const std::array<std::uint8_t, 4096> kDefaultWindowIconRgba;
}
