#pragma once
// The program's names, version and identifier: what the Application context is built from.

#include <string_view>

namespace qv::definition {

inline constexpr std::string_view kProductName = "Qorvelan 2025";
inline constexpr std::string_view kVersion = "1.0.1";
inline constexpr std::string_view kIdentifier = "uz.qorvelan.desktop";
inline constexpr std::string_view kPackageName = "qorvelan_desktop";
inline constexpr std::string_view kDevelopmentUrl = "http://localhost:1420/";

}  // namespace qv::definition
