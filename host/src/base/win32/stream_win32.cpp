#include <windows.h>

#include "base/diagnostics.hpp"

namespace qv::base {

// Windows hands out no handle in the place of a missing standard handle; nothing to reserve.
void reserve_standard_streams() {}

void write_to_stream(Stream stream, std::string_view bytes) {
  // A GUI-subsystem program usually has no standard handles; then the line is dropped.
  HANDLE handle = ::GetStdHandle(stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = bytes.size() > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes.size());
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

}  // namespace qv::base
