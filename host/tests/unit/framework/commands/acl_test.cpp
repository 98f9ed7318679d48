/*
 * Covers the three steps that decide whether a page may run a plug-in command. classify_caller
 * compares the page's address with the addresses of the registered schemes and calls it local or
 * remote, glob_match compares a label with a pattern, and find_grant brings both together with the
 * permission table. Its result is the matching grant, or null when the call is not allowed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definition/permissions.hpp"
#include "framework/commands/acl.hpp"
#include "url/url.hpp"

namespace {

using qv::definition::PageKind;
using qv::framework::classify_caller;
using qv::framework::glob_match;

// value() has no fallback, so every address handed in has to be a valid URL.
std::vector<qv::url::Url> bases(std::initializer_list<const char*> addresses) {
  std::vector<qv::url::Url> parsed;
  for (const char* address : addresses) parsed.push_back(qv::url::parse(address).value());
  return parsed;
}

TEST(ClassifyCaller, LocalOnlyOnTheExactOriginOfARegisteredScheme) {
  // As the Windows backend serves the two schemes.
  const auto local = bases({"http://qorvelan.localhost/", "http://ipc.localhost/"});
  struct Case {
    const char* page;
    PageKind kind;
  };
  const Case cases[] = {
      {"http://qorvelan.localhost", PageKind::local},
      {"http://qorvelan.localhost/", PageKind::local},
      {"http://qorvelan.localhost/index.html?x=1#top", PageKind::local},
      {"http://QORVELAN.localhost/assets/x.js", PageKind::local},   // hosts are case-insensitive
      {"http://qorvelan.localhost:80/", PageKind::local},           // the default port is no port
      {"http://ipc.localhost/greet", PageKind::local},
      // Look-alikes: other hosts, schemes and ports.
      {"http://ipc.example.com/", PageKind::remote},
      {"http://qorvelan.localhost.evil.com/", PageKind::remote},
      {"http://evil.qorvelan.localhost/", PageKind::remote},
      {"http://qorvelan.evil.localhost/", PageKind::remote},
      {"http://xqorvelan.localhost/", PageKind::remote},
      {"http://qorvelan.local/", PageKind::remote},
      {"https://qorvelan.localhost/", PageKind::remote},
      {"http://qorvelan.localhost:8080/", PageKind::remote},
      {"http://localhost/", PageKind::remote},
      {"http://asset.localhost/", PageKind::remote},                // the host's first label is no scheme of ours
      {"qorvelan://localhost/", PageKind::remote},
      {"https://qorvelan.uz/", PageKind::remote},
      {"file:///C:/index.html", PageKind::remote},
      {"about:blank", PageKind::remote},
      {"data:text/html,hi", PageKind::remote},
      {"", PageKind::remote},
      {"not a url", PageKind::remote},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_caller(c.page, local), c.kind) << c.page;
}

TEST(ClassifyCaller, CustomSchemeBasesAsWebKitGtkServesThem) {
  const auto local = bases({"qorvelan://localhost/", "ipc://localhost/"});
  EXPECT_EQ(classify_caller("qorvelan://localhost/index.html", local), PageKind::local);
  EXPECT_EQ(classify_caller("ipc://localhost/greet", local), PageKind::local);
  EXPECT_EQ(classify_caller("qorvelan://localhost.evil/", local), PageKind::remote);
  EXPECT_EQ(classify_caller("qorvelan://evil/", local), PageKind::remote);
  // Three slashes leave the host empty, and an empty host is not localhost.
  EXPECT_EQ(classify_caller("qorvelan:///index.html", local), PageKind::remote);
  EXPECT_EQ(classify_caller("qorvelan://localhost:1/", local), PageKind::remote);
  EXPECT_EQ(classify_caller("http://qorvelan.localhost/", local), PageKind::remote);
  // Without a registered base no page is local.
  EXPECT_EQ(classify_caller("qorvelan://localhost/", {}), PageKind::remote);
}

TEST(GlobMatch, WholeLabelPatterns) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  // A pattern has to cover the whole label, letter case included. A star takes any run of
  // characters, even none, and a question mark exactly one, so "m?in" fits "main" but not "min".
  // "a*a*a" needs three letters of its own and fails on "aa". "[!m]" takes any character but m,
  // and a bracket that is never closed stands for itself.
  const Case cases[] = {
      {"main", "main", true},      {"main", "Main", false},     {"main", "main2", false},
      {"main", "mai", false},      {"main", "", false},         {"", "", true},
      {"*", "", true},             {"*", "anything", true},     {"main*", "main", true},
      {"main*", "main-2", true},   {"*-2", "main-2", true},     {"m*n", "main", true},
      {"m*n", "mainx", false},     {"m?in", "main", true},      {"m?in", "min", false},
      {"*a*b*", "xxaxxbxx", true}, {"*a*b*", "xxbxxaxx", false}, {"a*a*a", "aaa", true},
      {"a*a*a", "aa", false},      {"[mn]ain", "nain", true},   {"[mn]ain", "rain", false},
      {"[!m]ain", "main", false},  {"[!m]ain", "rain", true},   {"win[0-9]", "win7", true},
      {"win[0-9]", "winx", false}, {"[a", "[a", true},          {"**", "x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(FindGrant, KindAndLabelsMustBothMatch) {
  using qv::definition::CommandGrants;
  using qv::definition::Grant;
  // find_grant returns a pointer to the entry in these arrays, so the checks compare addresses and
  // a copy of an equal grant would fail them.
  static constexpr std::string_view kWindows[] = {"main", "aux-*"};
  static constexpr std::string_view kWebviews[] = {"panel"};
  static constexpr std::string_view kOther[] = {"other"};
  // This grant names windows but no web views, so a caller's window label alone can satisfy it.
  static constexpr Grant kLocal[] = {{.pages = PageKind::local, .window_patterns = kWindows}};
  static constexpr Grant kRemote[] = {
      {.pages = PageKind::remote, .remote_url_pattern = "https://*.example.org/*", .webview_patterns = kWebviews}};
  static constexpr Grant kLocalOther[] = {{.pages = PageKind::local, .window_patterns = kOther}};
  static constexpr CommandGrants kAllowed[] = {{"plugin:a|local", kLocal}, {"plugin:a|remote", kRemote}};
  static constexpr CommandGrants kDenied[] = {{"plugin:a|local", kLocalOther}};
  const qv::definition::PermissionTable table{.allowed = kAllowed, .denied = kDenied};

  const qv::framework::Caller local_main{PageKind::local, "http://qorvelan.localhost/", "main", "main"};
  // aux-7 fits "aux-*"; the web view label x fits nothing and does not have to.
  const qv::framework::Caller local_aux{PageKind::local, "http://qorvelan.localhost/", "aux-7", "x"};
  const qv::framework::Caller local_other{PageKind::local, "http://qorvelan.localhost/", "other", "other"};
  const qv::framework::Caller remote_main{PageKind::remote, "https://qorvelan.uz/", "main", "main"};
  // The window label x is in no pattern, so the grant rests on the web view label and the address
  // together.
  const qv::framework::Caller remote_panel{PageKind::remote, "https://docs.example.org/a", "x", "panel"};
  const qv::framework::Caller remote_panel_elsewhere{PageKind::remote, "https://example.com/a", "x", "panel"};

  EXPECT_EQ(find_grant(table, "plugin:a|local", local_main), &kLocal[0]);
  EXPECT_EQ(find_grant(table, "plugin:a|local", local_aux), &kLocal[0]);
  EXPECT_EQ(find_grant(table, "plugin:a|local", remote_main), nullptr);
  EXPECT_EQ(find_grant(table, "plugin:a|local", local_other), nullptr);  // denied entry wins
  EXPECT_EQ(find_grant(table, "plugin:a|remote", remote_panel), &kRemote[0]);     // by webview label
  EXPECT_EQ(find_grant(table, "plugin:a|remote", remote_panel_elsewhere), nullptr);  // URL pattern
  EXPECT_EQ(find_grant(table, "plugin:a|remote", local_main), nullptr);
  EXPECT_EQ(find_grant(table, "plugin:a|missing", local_main), nullptr);
  // Command names are compared with their letter case.
  EXPECT_EQ(find_grant(table, "plugin:a|LOCAL", local_main), nullptr);
}

}  // namespace
