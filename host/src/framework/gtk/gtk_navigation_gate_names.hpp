#pragma once
// Names the program and its page-process module (web_process/) share; no engine header here, since
// the two sides include different ones.

namespace qv::framework::gtk {

// Where the module is looked for, in this order: beside the executable (build folders), then in
// the installed layout's library folder.
inline constexpr const char* kGateFolderBesideProgram = "web-process";
inline constexpr const char* kGateFolderInstalled = "../lib/qorvelan-desktop/web-process";
inline constexpr const char* kGateModuleName = "libqorvelan_navigation_gate.so";

}  // namespace qv::framework::gtk
