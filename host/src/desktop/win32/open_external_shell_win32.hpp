#pragma once
// Owners for the shell's COM apartment and item ID lists.

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <memory>

namespace qv::desktop {

// CoInitialize for the calling thread, undone on scope exit when it took effect (S_OK or S_FALSE).
class ComApartment {
 public:
  ComApartment() : initialised_(SUCCEEDED(::CoInitialize(nullptr))) {}
  ~ComApartment() {
    if (initialised_) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_;
};

struct ItemIdListFree {
  void operator()(ITEMIDLIST* list) const { ::ILFree(list); }
};
using ItemIdList = std::unique_ptr<ITEMIDLIST, ItemIdListFree>;

}  // namespace qv::desktop
