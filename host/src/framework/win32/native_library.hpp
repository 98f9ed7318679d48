#pragma once
// A loaded DLL and typed look-ups of its exports. The library stays loaded while the object lives,
// or for the rest of the process once pinned.

#include <windows.h>

#include <string>
#include <utility>

namespace qv::framework::win32 {

class NativeLibrary {
 public:
  NativeLibrary() = default;
  explicit NativeLibrary(HMODULE module) : module_(module) {}
  NativeLibrary(const NativeLibrary&) = delete;
  NativeLibrary& operator=(const NativeLibrary&) = delete;
  NativeLibrary(NativeLibrary&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}
  NativeLibrary& operator=(NativeLibrary&& other) noexcept {
    if (this != &other) {
      reset();
      module_ = std::exchange(other.module_, nullptr);
    }
    return *this;
  }
  ~NativeLibrary() { reset(); }

  // A full path loads exactly that file; dependencies are looked up beside it first.
  static NativeLibrary load_from_path(const std::wstring& path) {
    return NativeLibrary(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  }

  // A system DLL by name, from the system folder only.
  static NativeLibrary load_system(const wchar_t* name) {
    return NativeLibrary(::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  }

  // Keeps the DLL loaded until the process ends, whatever is released later. For a library whose own
  // threads may still run when the process exits: unloading it under them would crash the exit. False
  // when the system refused (the library then still lives as long as this object).
  bool pin_for_process() const {
    if (module_ == nullptr) return false;
    HMODULE pinned = nullptr;
    return ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                reinterpret_cast<LPCWSTR>(module_), &pinned) != FALSE;
  }

  [[nodiscard]] explicit operator bool() const { return module_ != nullptr; }
  [[nodiscard]] HMODULE get() const { return module_; }

  template <class Function>
  [[nodiscard]] Function symbol(const char* name) const {
    return module_ == nullptr ? nullptr : symbol_of<Function>(module_, name);
  }

  // Passing through void(*)() is the sanctioned way to change a function pointer's type.
  template <class Function>
  [[nodiscard]] static Function symbol_of(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
  }

 private:
  void reset() {
    if (module_ != nullptr) ::FreeLibrary(module_);
    module_ = nullptr;
  }
  HMODULE module_ = nullptr;
};

}  // namespace qv::framework::win32
