// Linked into every test executable that runs under Wine through scripts/wine-run.sh --start-marked.
// Before main runs it
// - creates the file named by QV_WINE_START_MARK, so the wrapper can tell a run that failed from a
//   process Wine never started (only the latter is started once more);
// - makes a crash end the process with status 3 and a line on standard error: left to Wine's debugger, a
//   crashed process now and then ends with status 0, and its test would pass.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr UINT kCrashStatus = 3;

bool mark_start() {
  const wchar_t* const name = L"QV_WINE_START_MARK";
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return false;
  std::wstring path(size, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name, path.data(), size);
  if (length == 0 || length >= size) return false;
  path.resize(length);
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

LONG WINAPI end_crashed_process(EXCEPTION_POINTERS* exception) {
  char line[128];
  const int length = std::snprintf(line, sizeof line, "unhandled exception 0x%08lx at %p: the test program ends\n",
                                   exception->ExceptionRecord->ExceptionCode,
                                   exception->ExceptionRecord->ExceptionAddress);
  DWORD written = 0;
  if (length > 0) {
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
  }
  ::TerminateProcess(::GetCurrentProcess(), kCrashStatus);
  return EXCEPTION_EXECUTE_HANDLER;
}

bool prepare() {
  ::SetUnhandledExceptionFilter(&end_crashed_process);
  return mark_start();
}

[[maybe_unused]] const bool kPrepared = prepare();

}  // namespace
