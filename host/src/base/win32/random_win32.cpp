#include <windows.h>
#include <bcrypt.h>
#include <winternl.h>

#include <algorithm>
#include <limits>

#include "base/os_error.hpp"
#include "base/random.hpp"

namespace qv::base {

namespace {

// ProcessPrng (Windows 10 and later) is the system's own generator and cannot fail; it is not in the
// import libraries, so it is looked up at run time. The module stays loaded for the process.
using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE, SIZE_T);

ProcessPrngFunction find_process_prng() {
  HMODULE module = ::LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<ProcessPrngFunction>(
      reinterpret_cast<void*>(::GetProcAddress(module, "ProcessPrng")));
}

tl::expected<void, std::string> fill_with_bcrypt(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const std::size_t chunk = std::min<std::size_t>(out.size() - done, std::numeric_limits<ULONG>::max());
    const NTSTATUS status = ::BCryptGenRandom(nullptr, out.data() + done, static_cast<ULONG>(chunk),
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
      return tl::unexpected(os_error_text(static_cast<long>(::RtlNtStatusToDosError(status))));
    }
    done += chunk;
  }
  return {};
}

}  // namespace

tl::expected<void, std::string> fill_random(std::span<std::uint8_t> out) {
  static const ProcessPrngFunction process_prng = find_process_prng();
  if (process_prng != nullptr && process_prng(out.data(), out.size())) return {};
  return fill_with_bcrypt(out);
}

}  // namespace qv::base
