/*
 * Compares the stored offsets, flags and host type of a Url with its serialized text and stops at
 * the first disagreement. Later checks lean on earlier ones: the scheme comes first, then the
 * order of the offsets, and the checks of each part read the text at those offsets. A failure
 * returns a message that quotes the whole href, and success returns an empty expected.
 */
#include "url/url_check.hpp"

#include <cstddef>

#include "url/host.hpp"
#include "url/scheme.hpp"

namespace qv::url {
namespace {

tl::unexpected<std::string> broken(std::string_view what, const Url& url) {
  std::string text(what);
  text.append(" in '");
  text.append(url.href());
  text.append("'");
  return tl::unexpected(std::move(text));
}

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

bool host_matches_type(std::string_view host, HostType type) noexcept {
  switch (type) {
    case HostType::none:
    case HostType::empty:
      return host.empty();
    case HostType::domain:
      if (host.empty()) return false;
      for (char c : host) {
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // slip under 0x80.
        if (is_forbidden_domain_code_point(c) || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80) {
          return false;
        }
      }
      return true;
    case HostType::ipv4: {
      int dots = 0;
      for (char c : host) {
        if (c == '.') {
          ++dots;
        } else if (!is_digit(c)) {
          return false;
        }
      }
      return dots == 3;
    }
    case HostType::ipv6:
      // The shortest form is "[::]", four characters. The size test comes first because front()
      // and back() need a non-empty view.
      return host.size() >= 4 && host.front() == '[' && host.back() == ']';
    case HostType::opaque:
      if (host.empty()) return false;
      for (char c : host) {
        if (is_forbidden_host_code_point(c)) return false;
      }
      return true;
  }
  return false;
}

}  // namespace

tl::expected<void, std::string> check_invariants(const Url& url) {
  const std::string_view href = url.href();
  const UrlOffsets& o = url.offsets();
  const std::size_t size = href.size();

  // The size test guards the index after it, and an empty href fails on it too.
  if (o.scheme_end == 0 || o.scheme_end >= size || href[o.scheme_end] != ':') return broken("scheme not ended by ':'", url);
  const std::string_view scheme = url.scheme();
  if (!(scheme[0] >= 'a' && scheme[0] <= 'z')) return broken("scheme does not start with a lower-case letter", url);
  for (char c : scheme) {
    const bool ok = (c >= 'a' && c <= 'z') || is_digit(c) || c == '+' || c == '-' || c == '.';
    if (!ok) return broken("scheme has a character other than a-z 0-9 + - .", url);
  }
  const SchemeInfo info = scheme_info(scheme);
  if (info.special != url.is_special()) return broken("special flag disagrees with the scheme", url);

  const std::size_t fragment_or_end = url.has_fragment() ? o.hash_start : size;
  const std::size_t query_or_end = url.has_query() ? o.search_start : fragment_or_end;  // also the path's end
  if (!(o.scheme_end < o.username_end && o.username_end <= o.host_start && o.host_start <= o.host_end &&
        o.host_end <= o.port_end && o.port_end <= o.pathname_start && o.pathname_start <= query_or_end &&
        query_or_end <= fragment_or_end && fragment_or_end <= size)) {
    return broken("offsets out of order", url);
  }
  if (url.has_query() && href[o.search_start] != '?') return broken("query offset not at '?'", url);
  if (url.has_fragment() && href[o.hash_start] != '#') return broken("fragment offset not at '#'", url);

  const std::size_t first_question = href.find('?');
  if (first_question < fragment_or_end && first_question != o.search_start) return broken("'?' before the query", url);
  if (href.find('#') != (url.has_fragment() ? o.hash_start : std::string_view::npos)) {
    return broken("'#' before the fragment", url);
  }

  if (url.host_type() == HostType::none) {
    if (info.special) return broken("special URL without host", url);
    // With the order checked above, these two equalities pin the host offsets as well: in
    // "mailto:x" all four are 7.
    if (o.username_end != o.scheme_end + 1 || o.port_end != o.scheme_end + 1) return broken("authority offsets without host", url);
  } else {
    if (href.substr(o.scheme_end + 1, 2) != "//") return broken("host without '//'", url);
    if (o.username_end < o.scheme_end + 3) return broken("username before '//'", url);
  }

  if (o.username_end < o.host_start) {
    if (href[o.host_start - 1] != '@') return broken("credentials not ended by '@'", url);
    const bool has_password = href[o.username_end] == ':';
    if (has_password ? o.username_end + 2 >= o.host_start : o.username_end + 1 != o.host_start) {
      return broken("malformed credentials", url);
    }
    if (url.username().empty() && url.password().empty()) return broken("'@' with empty credentials", url);
    if (info.file) return broken("file URL with credentials", url);
  }

  if (!host_matches_type(url.hostname(), url.host_type())) return broken("host does not match its type", url);
  if (info.special && url.host_type() == HostType::opaque) return broken("special URL with opaque host", url);
  if (!info.special && (url.host_type() == HostType::domain || url.host_type() == HostType::ipv4)) {
    return broken("non-special URL with a domain or IPv4 host", url);
  }

  if (o.port_end != o.host_end) {
    const std::string_view digits = url.port();
    if (href[o.host_end] != ':' || digits.empty()) return broken("port not after ':'", url);
    if (digits.size() > 1 && digits[0] == '0') return broken("port with leading zero", url);
    std::uint32_t value = 0;
    for (char c : digits) {
      if (!is_digit(c)) return broken("port not decimal", url);
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      // Tested at every digit, so value is at most 65535 before each step and cannot overflow
      // however long the text is.
      if (value > 65535) return broken("port above 65535", url);
    }
    if (value != o.port) return broken("port value disagrees with its text", url);
    if (value == info.default_port) return broken("default port kept", url);
    if (info.file) return broken("file URL with a port", url);
  } else if (o.port != UrlOffsets::npos) {
    return broken("port value without port text", url);
  }

  const std::string_view pathname = url.pathname();
  // A hostless path that begins with "//" is written after "/.", or it would read back as a host.
  // "web+demo:/.//x" has port_end 9 and pathname_start 11; the prefix is not part of the pathname.
  if (o.pathname_start != o.port_end) {
    if (o.pathname_start != o.port_end + 2 || href.substr(o.port_end, 2) != "/." ||
        url.host_type() != HostType::none || pathname.substr(0, 2) != "//") {
      return broken("'/.' prefix where it does not belong", url);
    }
  } else if (url.host_type() == HostType::none && !url.has_opaque_path() && pathname.substr(0, 2) == "//") {
    return broken("path that reads back as a host", url);
  }
  if (url.has_opaque_path()) {
    if (url.host_type() != HostType::none || (!pathname.empty() && pathname[0] == '/')) return broken("bad opaque path", url);
  } else {
    if (!pathname.empty() && pathname[0] != '/') return broken("path not starting with '/'", url);
    if (info.special && pathname.empty()) return broken("special URL with empty path", url);
  }

  for (std::size_t i = 0; i < size; ++i) {
    const auto b = static_cast<unsigned char>(href[i]);
    if (b > 0x20 && b < 0x7F) continue;
    // A raw space may stand only in an opaque path, as in "mailto:a b", and not in the query or
    // fragment after it.
    const bool opaque_space = b == ' ' && url.has_opaque_path() && i >= o.pathname_start && i < query_or_end;
    if (!opaque_space) return broken("unencoded byte", url);
  }
  // Only the byte just before '?' or '#' matters: "a:b c?q" passes, "a:b ?q" does not.
  if (url.has_opaque_path() && !pathname.empty() && pathname.back() == ' ' && query_or_end != size) {
    return broken("opaque path ends in an unencoded space before '?' or '#'", url);
  }
  return {};
}

}  // namespace qv::url
