/*
 * Reads the components of a parsed URL out of its single serialised buffer, using the offsets
 * stored beside it. Most accessors return views into that buffer, so a view must not outlive the
 * Url or a change to it. Absent parts come back as empty views, and the origin is built as a new
 * string. Parse errors are also turned into text here.
 */
#include "url/url.hpp"

namespace qv::url {
namespace {

// Takes absolute offsets, end exclusive. It needs begin <= end and begin <= s.size(): substr
// throws past the end, which terminates under noexcept, and a reversed pair wraps to a huge count.
std::string_view slice(std::string_view s, std::size_t begin, std::size_t end) noexcept {
  return s.substr(begin, end - begin);
}

}  // namespace

std::string_view to_string(ParseErrorKind kind) noexcept {
  switch (kind) {
    case ParseErrorKind::missing_scheme_non_relative_url: return "missing-scheme-non-relative-URL";
    case ParseErrorKind::host_missing: return "host-missing";
    case ParseErrorKind::port_out_of_range: return "port-out-of-range";
    case ParseErrorKind::port_invalid: return "port-invalid";
    case ParseErrorKind::host_invalid_code_point: return "host-invalid-code-point";
    case ParseErrorKind::domain_to_ascii: return "domain-to-ASCII";
    case ParseErrorKind::domain_invalid_code_point: return "domain-invalid-code-point";
    case ParseErrorKind::ipv4_too_many_parts: return "IPv4-too-many-parts";
    case ParseErrorKind::ipv4_non_numeric_part: return "IPv4-non-numeric-part";
    case ParseErrorKind::ipv4_out_of_range_part: return "IPv4-out-of-range-part";
    case ParseErrorKind::ipv6_unclosed: return "IPv6-unclosed";
    case ParseErrorKind::ipv6_invalid_compression: return "IPv6-invalid-compression";
    case ParseErrorKind::ipv6_too_many_pieces: return "IPv6-too-many-pieces";
    case ParseErrorKind::ipv6_multiple_compression: return "IPv6-multiple-compression";
    case ParseErrorKind::ipv6_invalid_code_point: return "IPv6-invalid-code-point";
    case ParseErrorKind::ipv6_too_few_pieces: return "IPv6-too-few-pieces";
    case ParseErrorKind::ipv4_in_ipv6_too_many_pieces: return "IPv4-in-IPv6-too-many-pieces";
    case ParseErrorKind::ipv4_in_ipv6_invalid_code_point: return "IPv4-in-IPv6-invalid-code-point";
    case ParseErrorKind::ipv4_in_ipv6_out_of_range_part: return "IPv4-in-IPv6-out-of-range-part";
    case ParseErrorKind::ipv4_in_ipv6_too_few_parts: return "IPv4-in-IPv6-too-few-parts";
    case ParseErrorKind::input_too_long: return "input-too-long";
  }
  return "unknown";
}

std::string describe(const ParseError& error) {
  std::string text(to_string(error.kind));
  text.append(": ");
  text.append(error.detail);
  return text;
}

std::string_view Url::protocol() const noexcept { return slice(href_, 0, offsets_.scheme_end + 1); }

std::string_view Url::scheme() const noexcept { return slice(href_, 0, offsets_.scheme_end); }

std::string_view Url::username() const noexcept {
  // Without a host there is no "//" to skip: in "a:b" scheme_end + 3 is 4, beyond the 3-byte
  // buffer.
  if (host_type_ == HostType::none) return {};
  return slice(href_, offsets_.scheme_end + 3, offsets_.username_end);
}

std::string_view Url::password() const noexcept {
  if (offsets_.username_end >= offsets_.host_start || href_[offsets_.username_end] != ':') return {};
  return slice(href_, offsets_.username_end + 1, offsets_.host_start - 1);
}

std::string_view Url::host() const noexcept { return slice(href_, offsets_.host_start, offsets_.port_end); }

std::string_view Url::hostname() const noexcept { return slice(href_, offsets_.host_start, offsets_.host_end); }

std::string_view Url::port() const noexcept {
  if (offsets_.port_end == offsets_.host_end) return {};
  return slice(href_, offsets_.host_end + 1, offsets_.port_end);
}

std::string_view Url::pathname() const noexcept {
  // The query precedes the fragment, so the first delimiter present ends the path.
  const std::size_t end = has_query() ? offsets_.search_start : has_fragment() ? offsets_.hash_start : href_.size();
  return slice(href_, offsets_.pathname_start, end);
}

std::string_view Url::search() const noexcept {
  if (!has_query()) return {};
  const std::size_t end = has_fragment() ? offsets_.hash_start : href_.size();
  // A lone '?' yields "" although has_query() stays true and href() keeps the '?'.
  if (end == offsets_.search_start + 1) return {};
  return slice(href_, offsets_.search_start, end);
}

std::string_view Url::hash() const noexcept {
  if (!has_fragment() || offsets_.hash_start + 1 == href_.size()) return {};
  return slice(href_, offsets_.hash_start, href_.size());
}

std::optional<std::uint16_t> Url::port_number() const noexcept {
  // Must come before the cast, which would turn npos into 65535, a valid port.
  if (offsets_.port == UrlOffsets::npos) return std::nullopt;
  return static_cast<std::uint16_t>(offsets_.port);
}

std::string Url::origin() const {
  const std::string_view s = scheme();
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    std::string text(protocol());
    text.append("//");
    // host() leaves out credentials and carries a port only when it is not the default.
    text.append(host());
    return text;
  }
  if (s == "blob") {
    // A blob URL carries the origin of the URL in its path, for http(s) only.
    auto inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
  }
  // Other schemes, file included, and blob paths that fail to parse end here.
  return "null";
}

}  // namespace qv::url
