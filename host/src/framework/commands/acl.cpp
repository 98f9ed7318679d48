/*
 * Decides whether a page may run a command. classify_caller sorts the page into local or remote by
 * its address, and find_grant then looks through the command's denied and allowed grants for one
 * whose page kind, address pattern and labels fit the caller. Labels and remote addresses go
 * through the same glob matcher. Whatever fits no allowed grant gets null, which the dispatcher
 * answers as a refusal.
 */
#include "framework/commands/acl.hpp"

#include <algorithm>

#include "url/url.hpp"

namespace qv::framework {

namespace {

// An empty pattern list matches no label.
bool labels_match(std::span<const std::string_view> patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [label](std::string_view pattern) { return glob_match(pattern, label); });
}

// The page kind must be equal, so a grant for remote pages does not cover local ones. After that
// either label is enough: a matching window pattern admits the web views in that window whatever
// their own labels are.
bool admits(const definition::Grant& grant, const Caller& caller) {
  if (grant.pages != caller.kind) return false;
  if (grant.pages == definition::PageKind::remote && !glob_match(grant.remote_url_pattern, caller.page_url)) {
    return false;
  }
  return labels_match(grant.window_patterns, caller.window_label) ||
         labels_match(grant.webview_patterns, caller.webview_label);
}

// The result points into the entry's own grants, so it is valid only as long as the permission
// table is.
const definition::Grant* first_admitting(const definition::CommandGrants* entry, const Caller& caller) {
  if (entry == nullptr) return nullptr;
  const auto it = std::find_if(entry->grants.begin(), entry->grants.end(),
                               [&caller](const definition::Grant& grant) { return admits(grant, caller); });
  return it != entry->grants.end() ? &*it : nullptr;
}

// Matches a "[...]" set at pattern[0]; on success `length` is the set's length in the pattern.
// An unclosed '[' is no set: the caller then takes it literally.
bool match_set(std::string_view pattern, char c, std::size_t& length, bool& matched) {
  std::size_t i = 1;
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  // A ']' in first place is a member, not the end: "[]a]" matches ']' or 'a'.
  const std::size_t first = i;
  bool found = false;
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == ']' && i > first) {
      length = i + 1;
      matched = found != negated;
      return true;
    }
    // A '-' just before the closing ']' stands for itself: "[a-]" matches 'a' or '-', while
    // "[a-c]" also takes 'b'.
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      found = found || (pattern[i] <= c && c <= pattern[i + 2]);
      i += 2;
    } else {
      found = found || pattern[i] == c;
    }
  }
  return false;
}

}  // namespace

definition::PageKind classify_caller(std::string_view page_url, std::span<const url::Url> local_bases) {
  const auto page = url::parse(page_url);
  if (!page || page->hostname().empty()) return definition::PageKind::remote;
  const bool local = std::any_of(local_bases.begin(), local_bases.end(), [&page](const url::Url& base) {
    return page->scheme() == base.scheme() && page->hostname() == base.hostname() && page->port() == base.port();
  });
  return local ? definition::PageKind::local : definition::PageKind::remote;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matching with one backtrack point for the last '*': linear for label-sized inputs.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        star = p++;
        star_text = t;
        continue;
      }
      if (c == '?') {
        ++p;
        ++t;
        continue;
      }
      std::size_t length = 1;
      bool matched = false;
      // A closed set that does not match falls through to the backtrack; it is not retried as a
      // literal '['.
      if (c == '[' && match_set(pattern.substr(p), text[t], length, matched)) {
        if (matched) {
          p += length;
          ++t;
          continue;
        }
      } else if (c == text[t]) {
        ++p;
        ++t;
        continue;
      }
    }
    if (star == std::string_view::npos) return false;
    // Let the last '*' take one more character and retry what follows it. With "a*c" on "abcc",
    // the first 'c' uses up the pattern too early, so the star grows to "bc" and the last 'c'
    // matches.
    p = star + 1;
    t = ++star_text;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

const definition::Grant* find_grant(const definition::PermissionTable& table, std::string_view command,
                                    const Caller& caller) {
  // The denied side must be asked first, since one match there ends the search whatever the
  // allowed side holds.
  if (first_admitting(definition::find_command(table.denied, command), caller) != nullptr) return nullptr;
  return first_admitting(definition::find_command(table.allowed, command), caller);
}

}  // namespace qv::framework
