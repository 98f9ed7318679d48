// Calls open_external once with its first argument (and the program, when a second is given) and
// prints "opened" or the error text on standard output; exit status 0 on success, 1 on failure.
// As "--record FILE ADDRESS" it is instead a handler the shell starts: it writes ADDRESS to FILE.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>

#include "base/utf.hpp"
#include "desktop/open_external.hpp"

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wcscmp(argv[1], L"--record") == 0) {
    FILE* record = _wfopen(argv[2], L"ab");
    if (record == nullptr) return 3;
    const std::string address = qv::base::utf16_to_utf8_lossy(argv[3]);
    std::fwrite(address.data(), 1, address.size(), record);
    std::fputc('\n', record);
    std::fclose(record);
    return 0;
  }
  if (argc < 2) {
    std::fputs("usage: open_external_probe ADDRESS [PROGRAM]\n", stderr);
    return 2;
  }
  const std::string address = qv::base::utf16_to_utf8_lossy(argv[1]);
  std::optional<std::string> program;
  if (argc > 2) program = qv::base::utf16_to_utf8_lossy(argv[2]);
  auto opened = qv::desktop::open_external(address, program ? std::optional<std::string_view>(*program) : std::nullopt);
  std::printf("%s\n", opened ? "opened" : opened.error().c_str());
  std::fflush(stdout);
  return opened ? 0 : 1;
}
