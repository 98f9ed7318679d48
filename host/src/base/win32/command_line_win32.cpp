/*
 * Splits the process command line with CommandLineToArgvW and converts each argument to UTF-8; if
 * the split fails, the list is empty.
 */
#include <windows.h>

#include <shellapi.h>

#include "base/command_line.hpp"
#include "base/utf.hpp"

namespace qv::base {

std::vector<std::string> process_arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (argv == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(utf16_to_utf8_lossy(argv[i]));
  ::LocalFree(argv);
  return arguments;
}

}  // namespace qv::base
