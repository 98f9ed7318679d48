// Writes the running executable's path, as the auto-start record would carry it, to the file named by
// the first argument.

#include <cstdio>

#include "desktop/autostart.hpp"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const auto path = qv::desktop::running_executable_path();
  FILE* out = _wfopen(argv[1], L"wb");
  if (out == nullptr) return 3;
  const std::string text = path ? *path : "error: " + path.error();
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  return path ? 0 : 1;
}
