/*
 * Checks the decisions made around opening an address or showing a file: which addresses a scope
 * admits, how the two commands refuse bad arguments, and how paths split into folders. Most tests
 * walk a table of cases and print the input on failure, so a new case is one more row. Error texts
 * are compared whole, which makes their wording part of the contract. The command tests use input
 * that has to be refused, so a passing run ends in an error value and not in an opened program.
 */
#include "desktop/opener.hpp"

#include <gtest/gtest.h>

namespace qv::desktop {
namespace {

TEST(Glob, StarMatchesAnyRunIncludingSlashes) {
  struct Case {
    std::string_view pattern;
    std::string_view text;
    bool matches;
  };
  for (const Case& c : {
           Case{"https://*", "https://example.com/a/b?c#d", true},
           Case{"https://*", "https://", true},
           Case{"https://*", "http://example.com", false},
           Case{"https://*", "xhttps://example.com", false},
           Case{"mailto:*", "mailto:", true},
           Case{"*.uz", "a.b.uz", true},
           Case{"*.uz", "a.b.uzx", false},
           Case{"a*b*c", "aXbYbZc", true},
           Case{"a*b*c", "aXcYb", false},
           Case{"**", "", true},
           Case{"", "", true},
           Case{"", "x", false},
           Case{"exact", "exact", true},
           Case{"exact", "exactly", false},
       }) {
    EXPECT_EQ(star_match(c.pattern, c.text), c.matches) << c.pattern << " vs " << c.text;
  }
}

// The scope the opener command is given: the permission table's, read as the plug-in reads it.
UrlScope shipped_opener_scope() {
  // ASSERT_* returns without a value and cannot be used in a helper with a result. A failed read
  // is recorded here instead, and the caller goes on with an empty scope.
  auto scope = opener_scope(definition::command_permission_table());
  EXPECT_TRUE(scope.has_value()) << scope.error();
  return scope.value_or(UrlScope{});
}

TEST(OpenUrlScope, ShippedScopeAdmitsTheFourPatternsWithoutAProgram) {
  const UrlScope scope = shipped_opener_scope();
  EXPECT_TRUE(scope.denied.empty());
  for (std::string_view url : {"https://example.com/", "http://127.0.0.1:1/x", "mailto:a@b.uz", "tel:+998"}) {
    EXPECT_TRUE(check_open_url(scope, url, std::nullopt).has_value()) << url;
  }
  struct Refused {
    std::string_view url;
    std::optional<std::string_view> program;
    std::string_view text;
  };
  // Addresses are matched as given: upper-case "HTTPS" does not fit a lower-case pattern, and a
  // leading space is not trimmed, which is why that error text holds two spaces in a row. The
  // error names the program only when the call named one.
  for (const Refused& r : {
           Refused{"file:///etc/passwd", std::nullopt, "Not allowed to open url file:///etc/passwd"},
           Refused{"HTTPS://example.com", std::nullopt, "Not allowed to open url HTTPS://example.com"},
           Refused{"javascript:alert(1)", std::nullopt, "Not allowed to open url javascript:alert(1)"},
           Refused{"ftp://example.com/", std::nullopt, "Not allowed to open url ftp://example.com/"},
           Refused{" https://example.com", std::nullopt, "Not allowed to open url  https://example.com"},
           Refused{"https://example.com", "firefox", "Not allowed to open url https://example.com with firefox"},
       }) {
    auto checked = check_open_url(scope, r.url, r.program);
    // Reading error() is only allowed when there is no value, so this has to stop the test and not
    // merely record a failure.
    ASSERT_FALSE(checked.has_value()) << r.url;
    EXPECT_EQ(checked.error(), r.text);
  }
}

// The "program" of an entry decides which calls it admits. A name admits that program alone, and
// not a call without one; true admits a named program as well as none; an entry without the key
// admits a call that names no program.
TEST(OpenUrlScope, ProgramConditionsAndDeniedEntries) {
  auto scope = url_scope_from_json(
      nlohmann::json::parse(R"([{"url": "https://*", "program": "firefox"},
                                {"url": "mailto:*", "program": true},
                                {"url": "tel:*", "program": false},
                                {"url": "http://*"}])"),
      nlohmann::json::parse(R"([{"url": "https://bad.example/*", "program": true}])"));
  ASSERT_TRUE(scope.has_value()) << scope.error();
  EXPECT_TRUE(check_open_url(*scope, "https://ok.example/", "firefox"));
  EXPECT_FALSE(check_open_url(*scope, "https://ok.example/", "chromium"));
  EXPECT_FALSE(check_open_url(*scope, "https://ok.example/", std::nullopt));
  EXPECT_TRUE(check_open_url(*scope, "mailto:a@b", "thunderbird"));
  EXPECT_TRUE(check_open_url(*scope, "mailto:a@b", std::nullopt));
  EXPECT_FALSE(check_open_url(*scope, "tel:1", std::nullopt));
  EXPECT_FALSE(check_open_url(*scope, "tel:1", "dialer"));
  EXPECT_TRUE(check_open_url(*scope, "http://x/", std::nullopt));
  // A denied entry wins over an allowed one.
  auto denied = check_open_url(*scope, "https://bad.example/x", "firefox");
  ASSERT_FALSE(denied.has_value());
  EXPECT_EQ(denied.error(), "Not allowed to open url https://bad.example/x with firefox");

  // A malformed entry fails the whole reading instead of being skipped: first one without "url",
  // then one whose "program" is neither a text nor a boolean.
  EXPECT_FALSE(url_scope_from_json(nlohmann::json::parse(R"([{"path": "x"}])"), nullptr).has_value());
  EXPECT_FALSE(url_scope_from_json(nlohmann::json::parse(R"([{"url": "x", "program": 3}])"), nullptr).has_value());
}

// Arguments are read before the scope is asked: the call with a boolean "with" gets the argument
// error, not the "Not allowed" text. The JSON key "with" carries the program name. Keep admitted
// addresses out of this table, since such a call would go on to open something.
TEST(OpenUrlCommand, RefusesBeforeReachingTheSystem) {
  const UrlScope scope = shipped_opener_scope();
  struct Case {
    const char* args;
    std::string_view error;
  };
  for (const Case& c : {
           Case{R"({"url": "file:///etc/passwd"})", "Not allowed to open url file:///etc/passwd"},
           Case{R"({"url": "https://example.com", "with": "sh"})", "Not allowed to open url https://example.com with sh"},
           Case{R"({})", "invalid args `url` for command `open_url`: command open_url missing required key url"},
           Case{R"({"url": 5})", "invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string"},
           Case{R"({"url": "https://x", "with": true})",
                "invalid args `with` for command `open_url`: invalid type: boolean `true`, expected a string"},
       }) {
    auto result = opener_open_url(nlohmann::json::parse(c.args), scope);
    ASSERT_FALSE(result.has_value()) << c.args;
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(ShellOpenPattern, MatchesThePluginDefault) {
  struct Case {
    std::string_view path;
    bool matches;
  };
  for (const Case& c : {
           Case{"https://example.com", true},
           Case{"http://a/b", true},
           Case{"mailto:someone@example.com", true},
           Case{"tel:998901234567", true},
           Case{"https://", false},
           Case{"https://x", false},  // \w+ then at least one more character
           Case{"https://xy", true},
           Case{"mailto:", false},
           Case{"tel:+998", false},  // '+' is not a word character
           Case{"HTTPS://example.com", false},
           Case{"file:///etc/passwd", false},
           Case{"/usr/bin/xterm", false},
           Case{" https://example.com", false},
           Case{"javascript:alert(1)", false},
           Case{"https:///etc/passwd", false},
       }) {
    EXPECT_EQ(shell_open_pattern_matches(c.path), c.matches) << c.path;
  }
}

TEST(ShellOpenCommand, RefusesPathsOutsideThePattern) {
  auto result = shell_open(nlohmann::json::parse(R"({"path": "file:///etc/passwd"})"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Not allowed to open path file:///etc/passwd");
  auto missing = shell_open(nlohmann::json::object());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "invalid args `path` for command `open`: command open missing required key path");
}

// A trailing separator does not count as a level: "/home/u/dir/" gives "/home/u". A parent that is
// a root keeps its separator ("/" or "C:\"), and a network share counts as a root, so
// "\\server\share" has no parent. Roots and bare names give nullopt, not an empty text.
TEST(ParentFolder, PosixAndWindowsPaths) {
  struct Case {
    std::string_view path;
    PathStyle style;
    std::optional<std::string_view> parent;
  };
  for (const Case& c : {
           Case{"/home/u/a.txt", PathStyle::posix, "/home/u"},
           Case{"/home/u/dir/", PathStyle::posix, "/home/u"},
           Case{"/a", PathStyle::posix, "/"},
           Case{"/", PathStyle::posix, std::nullopt},
           Case{"a.txt", PathStyle::posix, std::nullopt},
           Case{"rel/a.txt", PathStyle::posix, "rel"},
           Case{"C:\\a\\b.txt", PathStyle::windows, "C:\\a"},
           Case{"C:/a/b.txt", PathStyle::windows, "C:/a"},
           Case{"C:\\a", PathStyle::windows, "C:\\"},
           Case{"C:\\", PathStyle::windows, std::nullopt},
           Case{"C:", PathStyle::windows, std::nullopt},
           Case{"\\\\server\\share\\x.doc", PathStyle::windows, "\\\\server\\share\\"},
           Case{"\\\\server\\share", PathStyle::windows, std::nullopt},
           Case{"a\\b", PathStyle::posix, std::nullopt},  // a backslash is a name character here
       }) {
    auto parent = parent_folder(c.path, c.style);
    EXPECT_EQ(parent.has_value(), c.parent.has_value()) << c.path;
    // Both sides are tested first, so a case where only one has a parent fails above without
    // reading an empty optional.
    if (parent && c.parent) {
      EXPECT_EQ(*parent, *c.parent) << c.path;
    }
  }
}

// Items keep their full paths and input order. "/a/z" joins the first group although "/b/y" came
// between them.
TEST(GroupByFolder, OneGroupPerFolderInFirstSeenOrder) {
  auto groups = group_by_folder({"/a/x", "/b/y", "/a/z"}, PathStyle::posix);
  ASSERT_TRUE(groups.has_value());
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_EQ((*groups)[0].folder, "/a");
  EXPECT_EQ((*groups)[0].items, (std::vector<std::string>{"/a/x", "/a/z"}));
  EXPECT_EQ((*groups)[1].folder, "/b");

  // One path without a parent fails the whole call; no partial list with "/a" comes back.
  auto rootless = group_by_folder({"/a/x", "C:\\"}, PathStyle::windows);
  ASSERT_FALSE(rootless.has_value());
  EXPECT_EQ(rootless.error(), "Path doesn't have a parent: C:\\");
}

}  // namespace
}  // namespace qv::desktop
