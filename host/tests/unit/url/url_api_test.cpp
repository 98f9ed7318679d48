// What the test-data files do not show: failure reasons, the accessors' treatment of empty
// query and fragment, host types, and that a Url owns its text.

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "url/host.hpp"
#include "url/url.hpp"
#include "url/url_check.hpp"

namespace {

using qv::url::HostType;
using qv::url::parse;
using qv::url::ParseErrorKind;

// Exercises the URL parser through its public interface: the kind of error it reports, the
// accessors of a parsed Url, and resolution against a base. Most tests parse a literal and assert
// success or failure before touching the value or the error, because only one of them exists. The
// last test is separate from parsing and checks the host suffix comparison on plain strings.
struct FailureCase {
  std::string_view input;
  ParseErrorKind kind;
};

TEST(UrlParse, FailuresSayWhy) {
  const FailureCase cases[] = {
      {"qorvelan.uz/path", ParseErrorKind::missing_scheme_non_relative_url},
      {"https://user@/", ParseErrorKind::host_missing},
      {"https:///", ParseErrorKind::host_missing},
      {"https://:443/", ParseErrorKind::host_missing},
      {"https://qorvelan.uz:65536/", ParseErrorKind::port_out_of_range},
      {"https://qorvelan.uz:44x/", ParseErrorKind::port_invalid},
      {"sc://a b/", ParseErrorKind::host_invalid_code_point},
      {"https://a%25b/", ParseErrorKind::domain_invalid_code_point},
      {"https://\xC2\xAD/", ParseErrorKind::domain_to_ascii},
      {"https://\xFF.uz/", ParseErrorKind::domain_to_ascii},
      {"https://1.2.3.4.5/", ParseErrorKind::ipv4_too_many_parts},
      {"https://1.x.3.4/", ParseErrorKind::ipv4_non_numeric_part},
      {"https://1.256.3.4/", ParseErrorKind::ipv4_out_of_range_part},
      {"https://[::1/", ParseErrorKind::ipv6_unclosed},
      {"https://[:1]/", ParseErrorKind::ipv6_invalid_compression},
      {"https://[1::2::3]/", ParseErrorKind::ipv6_multiple_compression},
      {"https://[1:2:3:4:5:6:7:8:9]/", ParseErrorKind::ipv6_too_many_pieces},
      {"https://[1:2:3]/", ParseErrorKind::ipv6_too_few_pieces},
      {"https://[1:2:x::]/", ParseErrorKind::ipv6_invalid_code_point},
      {"https://[1:2:3:4:5:6:7:1.2.3.4]/", ParseErrorKind::ipv4_in_ipv6_too_many_pieces},
      {"https://[::1.2.3]/", ParseErrorKind::ipv4_in_ipv6_too_few_parts},
      {"https://[::1.2.3.256]/", ParseErrorKind::ipv4_in_ipv6_out_of_range_part},
      {"https://[::1.2.03.4]/", ParseErrorKind::ipv4_in_ipv6_invalid_code_point},
  };
  for (const FailureCase& c : cases) {
    const auto url = parse(c.input);
    // Has to be an ASSERT, as error() below may be read only when there is no value. The href() in
    // the message is evaluated only if parsing succeeded, when it is valid.
    ASSERT_FALSE(url.has_value()) << c.input << " parsed as " << url->href();
    EXPECT_EQ(url.error().kind, c.kind) << c.input << ": " << qv::url::describe(url.error());
    EXPECT_FALSE(url.error().detail.empty()) << c.input;
  }
}

TEST(UrlParse, FailureWithoutUsableBase) {
  const auto opaque_base = parse("mailto:info@qorvelan.uz");
  ASSERT_TRUE(opaque_base);
  // "other" has no scheme, and a base with an opaque path offers no hierarchy to resolve it in, so
  // the result is the same error kind as with no base.
  const auto url = parse("other", &*opaque_base);
  ASSERT_FALSE(url);
  EXPECT_EQ(url.error().kind, ParseErrorKind::missing_scheme_non_relative_url);
  // Only a fragment may be added to a URL with an opaque path.
  const auto with_fragment = parse("#top", &*opaque_base);
  ASSERT_TRUE(with_fragment);
  EXPECT_EQ(with_fragment->href(), "mailto:info@qorvelan.uz#top");
}

// The URL API hides an empty query or fragment, but the serialisation keeps the '?' and '#'.
TEST(UrlParse, EmptyQueryAndFragmentStayInHref) {
  const auto url = parse("https://qorvelan.uz/a?#");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://qorvelan.uz/a?#");
  EXPECT_TRUE(url->has_query());
  EXPECT_TRUE(url->has_fragment());
  // An empty result alone cannot tell "a?" from "a"; has_query() and has_fragment() carry that
  // difference, as the second URL shows.
  EXPECT_EQ(url->search(), "");
  EXPECT_EQ(url->hash(), "");
  EXPECT_EQ(url->pathname(), "/a");

  const auto plain = parse("https://qorvelan.uz/a");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->has_query());
  EXPECT_FALSE(plain->has_fragment());
}

TEST(UrlParse, HostTypeAndPort) {
  struct Case {
    std::string_view input;
    HostType type;
    // nullopt means no explicit port or the scheme's default, so 443 on https and 80 on http
    // disappear. Port 80 on "sc" stays because that scheme has no default, and port 0 on ws is a
    // real port, distinct from nullopt.
    std::optional<std::uint16_t> port;
  };
  const Case cases[] = {
      {"https://Qorvelan.UZ:8443/", HostType::domain, 8443},
      {"https://qorvelan.uz:443/", HostType::domain, std::nullopt},
      {"http://0x7f.1/", HostType::ipv4, std::nullopt},
      {"http://[::1]:80/", HostType::ipv6, std::nullopt},
      {"ws://[::1]:0/", HostType::ipv6, 0},
      {"sc://Qorvelan.UZ:80/", HostType::opaque, 80},
      {"file:///etc/hosts", HostType::empty, std::nullopt},
      {"sc:///x", HostType::empty, std::nullopt},
      {"sc:/x", HostType::none, std::nullopt},
      {"javascript:void(0)", HostType::none, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto url = parse(c.input);
    ASSERT_TRUE(url) << c.input << ": " << qv::url::describe(url.error());
    EXPECT_EQ(url->host_type(), c.type) << c.input;
    EXPECT_EQ(url->port_number(), c.port) << c.input;
    EXPECT_TRUE(qv::url::check_invariants(*url)) << qv::url::check_invariants(*url).error();
  }
}

TEST(UrlParse, ResultOutlivesBaseAndInput) {
  // Declared outside the block so that it outlives both the input string and the base, which are
  // overwritten and then destroyed before the checks.
  std::optional<qv::url::Url> url;
  {
    std::string input = "../c?d#e";
    auto base = parse("https://user:pw@qorvelan.uz:8443/a/b/x?q#f");
    ASSERT_TRUE(base);
    auto parsed = parse(input, &*base);
    ASSERT_TRUE(parsed);
    url = std::move(*parsed);
    // Keeps the length, so the old characters are replaced in place and a Url still viewing them
    // would show X's.
    input.assign(input.size(), 'X');
    *base = *parse("sc:overwritten");
  }
  // The base path /a/b/x loses its last segment, ".." then removes b, and c is added, giving /a/c.
  // The query and fragment come from the input, the credentials and port from the base.
  EXPECT_EQ(url->href(), "https://user:pw@qorvelan.uz:8443/a/c?d#e");
  EXPECT_EQ(url->username(), "user");
  EXPECT_EQ(url->password(), "pw");
  EXPECT_EQ(url->host(), "qorvelan.uz:8443");
  EXPECT_EQ(url->origin(), "https://qorvelan.uz:8443");
}

// Bytes that are not UTF-8 count as U+FFFD, as they would after decoding the text as UTF-8.
TEST(UrlParse, IllFormedUtf8BecomesReplacementCharacter) {
  // 0xFF and the 0xC3 cut short by '?' each become one U+FFFD, written %EF%BF%BD, and the '?'
  // still starts the query. The truncated pair E2 82 counts as one replacement, not two. The
  // fragment is well-formed and keeps its own four bytes.
  const auto url = parse("https://qorvelan.uz/\xFF\xC3?\xE2\x82#\xF0\x9F\x98\x80");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->pathname(), "/%EF%BF%BD%EF%BF%BD");
  EXPECT_EQ(url->search(), "?%EF%BF%BD");
  EXPECT_EQ(url->hash(), "#%F0%9F%98%80");
}

// A plain suffix test is not enough: "notqorvelan.uz" ends with the domain but has 't' rather than
// '.' before it. An empty domain matches nothing here, though it is a suffix of any host.
TEST(HostWithinDomain, MatchesTheDomainAndItsSubDomainsOnALabelBoundaryOnly) {
  struct Case {
    std::string_view host;
    std::string_view domain;
    bool within;
  } const cases[] = {
      {"qorvelan.uz", "qorvelan.uz", true},
      {"dars.qorvelan.uz", "qorvelan.uz", true},
      {"a.b.qorvelan.uz", "qorvelan.uz", true},
      {"notqorvelan.uz", "qorvelan.uz", false},
      {"qorvelan.uz.example.com", "qorvelan.uz", false},
      {".qorvelan.uz", "qorvelan.uz", true},  // as the parser would never give it, still on a boundary
      {"qorvelan.u", "qorvelan.uz", false},
      {"uz", "qorvelan.uz", false},
      {"", "qorvelan.uz", false},
      {"qorvelan.uz", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::url::host_within_domain(c.host, c.domain), c.within) << c.host;
}

}  // namespace
