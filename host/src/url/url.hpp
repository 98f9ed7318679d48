#pragma once
// A parsed URL following the WHATWG URL Standard, with the accessors of the URL API.
// The serialisation is kept in one buffer; components are views into it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace qv::url {

// Why a parse failed; the names follow the standard's validation errors that end parsing.
enum class ParseErrorKind : std::uint8_t {
  missing_scheme_non_relative_url,
  host_missing,
  port_out_of_range,
  port_invalid,
  host_invalid_code_point,
  domain_to_ascii,
  domain_invalid_code_point,
  ipv4_too_many_parts,
  ipv4_non_numeric_part,
  ipv4_out_of_range_part,
  ipv6_unclosed,
  ipv6_invalid_compression,
  ipv6_too_many_pieces,
  ipv6_multiple_compression,
  ipv6_invalid_code_point,
  ipv6_too_few_pieces,
  ipv4_in_ipv6_too_many_pieces,
  ipv4_in_ipv6_invalid_code_point,
  ipv4_in_ipv6_out_of_range_part,
  ipv4_in_ipv6_too_few_parts,
  input_too_long,
};

[[nodiscard]] std::string_view to_string(ParseErrorKind kind) noexcept;

struct ParseError {
  ParseErrorKind kind;
  std::string detail;  // what was wrong, in English, for logs
};

// Formats as "kind: detail".
[[nodiscard]] std::string describe(const ParseError& error);

enum class HostType : std::uint8_t {
  none,    // the URL has no host (e.g. "mailto:x", "sc:/path")
  empty,   // the empty host (e.g. "file:///x")
  domain,  // an ASCII domain after domain to ASCII
  ipv4,
  ipv6,    // serialised with brackets
  opaque,  // the host of a non-special URL
};

// Where each component sits in the serialisation. Filled by the parser; checked by
// check_invariants() in url_check.hpp. `npos` marks an absent query, fragment or port.
struct UrlOffsets {
  static constexpr std::uint32_t npos = 0xFFFFFFFFu;
  std::uint32_t scheme_end = 0;      // index of the ':' ending the scheme
  std::uint32_t username_end = 0;    // end of the username (== host_start without credentials)
  std::uint32_t host_start = 0;      // start of the hostname
  std::uint32_t host_end = 0;        // end of the hostname
  std::uint32_t port_end = 0;        // end of ":port" (== host_end without a port)
  std::uint32_t pathname_start = 0;  // after port_end, plus 2 when the "/." prefix is present
  std::uint32_t search_start = npos;  // index of '?'
  std::uint32_t hash_start = npos;    // index of '#'
  std::uint32_t port = npos;          // 0..65535, never the scheme's default port
};

class Url {
 public:
  [[nodiscard]] std::string_view href() const noexcept { return href_; }
  [[nodiscard]] std::string_view protocol() const noexcept;  // scheme and ':'
  [[nodiscard]] std::string_view scheme() const noexcept;    // without ':'
  [[nodiscard]] std::string_view username() const noexcept;
  [[nodiscard]] std::string_view password() const noexcept;
  [[nodiscard]] std::string_view host() const noexcept;      // hostname and ":port" when present
  [[nodiscard]] std::string_view hostname() const noexcept;
  [[nodiscard]] std::string_view port() const noexcept;      // "" when absent or default
  [[nodiscard]] std::string_view pathname() const noexcept;
  [[nodiscard]] std::string_view search() const noexcept;    // "" when the query is absent or empty
  [[nodiscard]] std::string_view hash() const noexcept;      // "" when the fragment is absent or empty
  [[nodiscard]] std::string origin() const;                  // "null" for opaque origins

  [[nodiscard]] std::optional<std::uint16_t> port_number() const noexcept;
  [[nodiscard]] HostType host_type() const noexcept { return host_type_; }
  [[nodiscard]] bool has_opaque_path() const noexcept { return opaque_path_; }
  [[nodiscard]] bool is_special() const noexcept { return special_; }
  [[nodiscard]] bool has_query() const noexcept { return offsets_.search_start != UrlOffsets::npos; }
  [[nodiscard]] bool has_fragment() const noexcept { return offsets_.hash_start != UrlOffsets::npos; }
  [[nodiscard]] const UrlOffsets& offsets() const noexcept { return offsets_; }

 private:
  friend class UrlWriter;

  std::string href_;
  UrlOffsets offsets_;
  HostType host_type_ = HostType::none;
  bool opaque_path_ = false;
  bool special_ = false;
};

// Parses `input` (UTF-8; invalid sequences count as U+FFFD) against `base` when given.
[[nodiscard]] tl::expected<Url, ParseError> parse(std::string_view input, const Url* base = nullptr);

}  // namespace qv::url
