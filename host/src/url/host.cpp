/*
 * Appends the serialised form of a URL's host to a caller's string, by one of three routes: a
 * bracketed IPv6 address, an opaque host for non-special schemes, or a domain. A domain is
 * percent-decoded, brought to ASCII and appended first, then examined in place, where a domain
 * ending in a number gives way to an IPv4 address. A failure leaves the string at its old length,
 * either because nothing had been appended yet or because the addition is cut off again. A
 * separate test tells whether one host lies at or under a domain.
 */
#include "url/host.hpp"

#include "base/utf8_codec.hpp"
#include "url/idna.hpp"
#include "url/ipv4.hpp"
#include "url/ipv6.hpp"
#include "url/percent_encode.hpp"
#include "url/utf8.hpp"

namespace qv::url {
namespace {

tl::unexpected<ParseError> host_error(ParseErrorKind kind, std::string_view input, std::string_view why) {
  std::string detail = "host '";
  detail.append(input);
  detail.append("': ");
  detail.append(why);
  return tl::unexpected(ParseError{kind, std::move(detail)});
}

tl::expected<HostType, ParseError> append_opaque_host(std::string& out, std::string_view input) {
  // The whole input is checked before the first append, so a failure needs no clean-up of `out`.
  for (char c : input) {
    if (is_forbidden_host_code_point(c)) {
      return host_error(ParseErrorKind::host_invalid_code_point, input, "contains a character not allowed in a host");
    }
  }
  append_percent_encoded(out, input, EncodeSet::c0_control);
  return input.empty() ? HostType::empty : HostType::opaque;
}

// An ASCII domain is only lower-cased, labels in Punycode included: they are taken as they are,
// not decoded and checked (the published host cases expect "xn--a" to stay "xn--a").
bool is_ascii(std::string_view domain) noexcept {
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Judges the text already appended from `start` on; `input` is used only in the error message.
tl::expected<HostType, ParseError> finish_domain(std::string& out, std::size_t start, std::string_view input) {
  const std::string_view ascii(out.data() + start, out.size() - start);
  for (char c : ascii) {
    if (is_forbidden_domain_code_point(c)) {
      out.resize(start);
      return host_error(ParseErrorKind::domain_invalid_code_point, input, "contains a character not allowed in a domain");
    }
  }
  if (!ends_in_a_number(ascii)) return HostType::domain;
  // `ascii` is a view into `out`, so it has to be parsed before the resize cuts that text off.
  auto address = parse_ipv4(ascii);
  out.resize(start);
  if (!address) return tl::unexpected(std::move(address.error()));
  append_ipv4(out, *address);
  return HostType::ipv4;
}

}  // namespace

tl::expected<HostType, ParseError> append_host(std::string& out, std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') {
      return host_error(ParseErrorKind::ipv6_unclosed, input, "'[' without a closing ']'");
    }
    // Both brackets are present here, so size() - 2 cannot wrap; "[]" hands parse_ipv6 an empty
    // string.
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return tl::unexpected(std::move(address.error()));
    out.push_back('[');
    append_ipv6(out, *address);
    out.push_back(']');
    return HostType::ipv6;
  }
  if (!special) return append_opaque_host(out, input);

  const std::size_t start = out.size();
  const bool needs_decoding = input.find('%') != std::string_view::npos;
  // Holds the bytes that `domain` views after decoding, so it must live as long as `domain` does.
  std::string decoded;
  std::string_view domain = input;
  if (needs_decoding) {
    decoded = percent_decode(input);
    domain = decoded;
  }
  // Tested after decoding: "EX%41mple" becomes "EXAmple", takes this branch and ends as "example".
  if (is_ascii(domain)) {
    if (domain.empty()) return host_error(ParseErrorKind::domain_to_ascii, input, "empty domain");
    for (char c : domain) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c);
    return finish_domain(out, start, input);
  }
  std::string utf8;
  if (!base::utf8::is_valid(domain)) {
    append_utf8_lossy(utf8, domain);
    domain = utf8;
  }
  auto ascii = domain_to_ascii(domain, false);
  if (!ascii) {
    std::string why = "domain to ASCII failed: ";
    why.append(ascii.error());
    return host_error(ParseErrorKind::domain_to_ascii, input, why);
  }
  if (ascii->empty()) return host_error(ParseErrorKind::domain_to_ascii, input, "domain to ASCII gave an empty domain");
  out.append(*ascii);
  return finish_domain(out, start, input);
}

bool host_within_domain(std::string_view host, std::string_view domain) {
  if (host.empty() || domain.empty()) return false;
  if (host == domain) return true;
  // The size test keeps the index from wrapping. For "a.bc.de" within "bc.de" the index is 7 - 5 -
  // 1 = 1, which is the dot.
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

}  // namespace qv::url
