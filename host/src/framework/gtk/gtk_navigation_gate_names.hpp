#pragma once
// Names the program and its page-process module (web_process/) share; no engine header here, since
// the two sides include different ones.

namespace qv::framework::backend {

// The page process's report of a stopped load; its parameter is the request address as a string.
inline constexpr const char* kStoppedNavigationMessage = "qorvelan-stopped-navigation";

// A stopped load is sent here instead, a scheme of the program's own that fails every request as
// cancelled: the engine then keeps the page that was shown. (Cancelling the request outright would
// make the engine show an empty document instead.)
inline constexpr const char* kStoppedLoadScheme = "qorvelan-stopped";
inline constexpr const char* kStoppedLoadAddress = "qorvelan-stopped://localhost/";

// Where the module is looked for, in this order: beside the executable (build folders), then in
// the installed layout's library folder.
inline constexpr const char* kGateFolderBesideProgram = "web-process";
inline constexpr const char* kGateFolderInstalled = "../lib/qorvelan-desktop/web-process";
inline constexpr const char* kGateModuleName = "libqorvelan_navigation_gate.so";

}  // namespace qv::framework::backend
