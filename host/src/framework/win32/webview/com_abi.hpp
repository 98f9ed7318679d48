#pragma once
// Tools for declaring COM interfaces by hand: interface identifiers written as the text they are
// published in, and a vtable slot number on every method that the compiler checks against the order
// of declaration.

#include <windows.h>

#include <unknwn.h>

namespace qv::framework::win32::com {

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" as a GUID; anything else does not compile.
consteval GUID parse_guid(const char (&text)[37]) {
  auto hex = [&](int at, int digits) {
    unsigned long long value = 0;
    for (int i = 0; i < digits; ++i) {
      const char c = text[at + i];
      int digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        throw "an interface identifier holds a character that is no hexadecimal digit";
      }
      value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
  };
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
    throw "an interface identifier has its dashes out of place";
  }
  GUID guid{};
  guid.Data1 = static_cast<unsigned long>(hex(0, 8));
  guid.Data2 = static_cast<unsigned short>(hex(9, 4));
  guid.Data3 = static_cast<unsigned short>(hex(14, 4));
  guid.Data4[0] = static_cast<unsigned char>(hex(19, 2));
  guid.Data4[1] = static_cast<unsigned char>(hex(21, 2));
  for (int i = 0; i < 6; ++i) guid.Data4[2 + i] = static_cast<unsigned char>(hex(24 + 2 * i, 2));
  return guid;
}

constexpr bool same_guid(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

// Number of vtable slots of an interface: IUnknown has three, declared interfaces say theirs.
template <class Interface>
inline constexpr int slot_count = Interface::kSlotCount;
template <>
inline constexpr int slot_count<IUnknown> = 3;

// The identifier of a declared interface, for QueryInterface.
template <class Interface>
inline constexpr GUID iid_of = Interface::kIid;

}  // namespace qv::framework::win32::com

// QV_COM_INTERFACE(Name, Base, "iid") opens the declaration; each QV_COM_METHOD(slot, name, (params))
// declares the method at that slot and fails to compile when the slot is not the method's position in
// the vtable; QV_COM_END(Name, slots) closes it and checks the interface's total slot count. Nothing
// else may use __COUNTER__ between the two.
#define QV_COM_INTERFACE(Name, Base, iid_text)                                                       \
  struct Name : Base {                                                                              \
    static constexpr GUID kIid = ::qv::framework::win32::com::parse_guid(iid_text);                   \
    static constexpr int kFirstOwnSlot = ::qv::framework::win32::com::slot_count<Base>;               \
    static constexpr int kCounterOrigin = __COUNTER__;

#define QV_COM_METHOD(slot, name, params)                                                           \
  static_assert(__COUNTER__ - kCounterOrigin - 1 + kFirstOwnSlot == (slot),                          \
                #name " is declared away from vtable slot " #slot);                                 \
  virtual HRESULT STDMETHODCALLTYPE name params = 0;

#define QV_COM_END(Name, slots)                                                                     \
  static constexpr int kSlotCount = __COUNTER__ - kCounterOrigin - 1 + kFirstOwnSlot;                 \
  }                                                                                                 \
  ;                                                                                                 \
  static_assert(Name::kSlotCount == (slots), #Name " does not have " #slots " vtable slots");
