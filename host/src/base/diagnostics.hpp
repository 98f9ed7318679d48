#pragma once
// Diagnostic lines: one whole line per event, "[Qorvelan] " first, written with a single call so lines
// from different threads never interleave. A missing or closed stream drops the line silently.

#include <string_view>

namespace qv::base {

enum class Stream { out, err };

// Writes "[Qorvelan] " + message + "\n".
void write_line(Stream stream, std::string_view message);

// Writes message + "\n" as it stands, for the fatal start-up messages whose texts carry no prefix.
void write_plain_line(Stream stream, std::string_view message);

// Points standard streams that are not open at the null device, before anything else opens a file:
// otherwise the next file or socket the program opens would take their place and receive the lines.
void reserve_standard_streams();

// Platform primitive: writes all bytes or gives up quietly.
void write_to_stream(Stream stream, std::string_view bytes);

}  // namespace qv::base
