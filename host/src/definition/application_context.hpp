#pragma once
// The Application context: the read-only record the program is built with. Materialised once at
// start-up and handed to the framework; never changed afterwards. It carries the whole configuration,
// so parts no code reads yet are kept on purpose and marked "kept": a later reader finds them here.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "definition/embedded_file.hpp"
#include "definition/permissions.hpp"
#include "definition/semver.hpp"
#include "url/url.hpp"

namespace qv::definition {

struct Identity {
  std::string_view product_name;  // kept
  std::string_view version;       // kept
  std::string_view identifier;
  std::optional<std::string_view> executable_name;  // kept; not set: the executable keeps its own name
};

struct PackageInfo {
  std::string_view name;
  SemVer version;
  std::string_view authors;       // kept
  std::string_view description;   // kept
  std::string_view package_name;  // kept
};

struct BuildSection {
  url::Url development_url;     // recorded only; the shipped program never contacts it
  std::string_view frontend_dist;
};

struct SecuritySettings {
  std::optional<std::string_view> content_security_policy;
  std::optional<std::string_view> dev_content_security_policy;
  bool freeze_prototype = false;
  bool asset_protocol = false;
};

struct AppSection {
  std::vector<std::string_view> windows;  // configured windows; the only window is created in code
  SecuritySettings security;
};

struct BundleSection {
  std::vector<std::string_view> icons;
};

struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

struct FrontEnd {
  std::span<const EmbeddedFile> files;
  std::vector<std::string> script_digests;  // kept; CSP hash-source form
};

struct ApplicationContext {
  Identity identity;
  PackageInfo package;
  BuildSection build;    // kept
  AppSection app;        // kept
  BundleSection bundle;  // kept
  std::map<std::string, nlohmann::json, std::less<>> plugin_settings;  // kept
  WindowIcon default_window_icon;
  FrontEnd frontend;
  PermissionTable permissions;
};

// Parses the version text and the development address; fails only if the built-in values are broken.
[[nodiscard]] tl::expected<ApplicationContext, std::string> make_application_context();

}  // namespace qv::definition
