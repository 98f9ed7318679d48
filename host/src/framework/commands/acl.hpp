#pragma once
// Who is calling, and whether the Command permission table lets them.

#include <span>
#include <string>
#include <string_view>

#include "definition/permissions.hpp"
#include "framework/scheme.hpp"
#include "url/url.hpp"

namespace qv::framework {

// Local content only when the page's address has exactly the scheme, host and port of one of
// `local_bases`, the addresses under which the backend serves the registered schemes (on Windows
// "http://<scheme>.localhost/", where this is plain origin equality). Every other address (look-alike
// hosts, other schemes or ports, text that does not parse) is remote.
[[nodiscard]] definition::PageKind classify_caller(std::string_view page_url, std::span<const url::Url> local_bases);

// Glob over a whole label: '*' any run, '?' one character, "[...]" a set ("[!...]" its complement,
// "a-z" ranges); every other character stands for itself.
[[nodiscard]] bool glob_match(std::string_view pattern, std::string_view text);

struct Caller {
  definition::PageKind kind = definition::PageKind::remote;
  std::string_view page_url;
  std::string_view window_label;
  std::string_view webview_label;
};

// The grant that admits `caller` to `command`, or null. A denied entry that matches wins over any grant.
[[nodiscard]] const definition::Grant* find_grant(const definition::PermissionTable& table,
                                                  std::string_view command, const Caller& caller);

}  // namespace qv::framework
