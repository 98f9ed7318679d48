// The published host-to-ASCII cases, read in place. Every case is accounted for: it passes as published, or
// it is left to the URL parser's later checks, or it is listed below with the reason this code differs.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "url/idna.hpp"
#include "value_or_failure.hpp"

namespace qv::url {
namespace {

nlohmann::json load_cases() {
  const std::string path = std::string(QV_TESTDATA_DIR) + "/toascii-subset.json";
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot open " << path;
    return nlohmann::json::array();
  }
  return nlohmann::json::parse(file);
}

// The URL parser rejects these after domain to ASCII: forbidden host code points, C0 controls, '%' and DEL.
bool contains_forbidden_domain_code_point(std::string_view ascii) {
  constexpr std::string_view kForbiddenHost{"\0\t\n\r #/:<>?@[\\]^|", 18};
  return std::any_of(ascii.begin(), ascii.end(), [&](char c) {
    return kForbiddenHost.find(c) != std::string_view::npos || static_cast<unsigned char>(c) <= 0x1F || c == '%' ||
           c == 0x7F;
  });
}

// Published failures that come from the URL parser's check of forbidden domain code points, not from here.
const std::set<std::string> kUrlParserFailures = {
    "www\u00A0.lookout.net",  // U+00A0 maps to a space
};

// The data expects these ASCII inputs with an "xn--" label back unchanged. The Punycode in each is invalid or
// decodes to something invalid, and with IgnoreInvalidPunycode=false that is a failure: the ASCII shortcut
// only covers inputs without "xn--" labels.
const std::set<std::string> kUnvalidatedPunycodeCases = {
    "xn--a",      // decodes to U+0080, disallowed
    "xn--ls8h=",  // '=' is no Punycode digit
    "xn--a-yoc",  // decodes to U+064A 'a', which breaks the bidi rule
    "xn--0.com",  // the number ends early
};

// The data follows a later UTS #46 mapping table than the 14.0 one built in here; these code points changed.
struct TableVersionCase {
  std::optional<std::string> result_with_14_0;  // nullopt: failure
  const char* change;
};
const std::map<std::string, TableVersionCase> kTableVersionCases = {
    {"\u1E9E.com", {"ss.com", "U+1E9E maps to \"ss\" in 14.0, to U+00DF later"}},
    {"\u04C0.com", {std::nullopt, "U+04C0 is disallowed in 14.0, maps to U+04CF later"}},
    {"\u2183.com", {std::nullopt, "U+2183 is disallowed in 14.0, maps to U+2184 later"}},
    {"look\u180Eout.net", {std::nullopt, "U+180E is disallowed in 14.0, ignored later"}},
    {"look\u206Bout.net", {std::nullopt, "U+206B is disallowed in 14.0, ignored later"}},
};

TEST(DomainToAsciiData, PublishedCases) {
  const nlohmann::json cases = load_cases();
  ASSERT_TRUE(cases.is_array());
  ASSERT_FALSE(cases.empty());
  std::set<std::string> seen;
  for (const auto& c : cases) {
    const std::string input = c.at("input").get<std::string>();
    const bool published_failure = c.at("output").is_null();
    const std::string published = published_failure ? std::string() : c.at("output").get<std::string>();
    const auto result = domain_to_ascii(input);
    seen.insert(input);

    if (kUnvalidatedPunycodeCases.contains(input)) {
      EXPECT_EQ(published, input) << "the data changed for '" << input << "': review the list";
      EXPECT_FALSE(result.has_value()) << input;
    } else if (const auto entry = kTableVersionCases.find(input); entry != kTableVersionCases.end()) {
      const TableVersionCase& expected = entry->second;
      EXPECT_EQ(result.has_value(), expected.result_with_14_0.has_value()) << input << ": " << expected.change;
      if (result && expected.result_with_14_0) {
        EXPECT_EQ(*result, *expected.result_with_14_0) << input;
      }
      EXPECT_NE(published_failure ? std::optional<std::string>() : std::optional<std::string>(published),
                expected.result_with_14_0)
          << "the data now agrees with the 14.0 table for '" << input << "': remove it from the list";
    } else if (kUrlParserFailures.contains(input)) {
      EXPECT_TRUE(published_failure) << input;
      ASSERT_TRUE(result.has_value()) << input << ": " << result.error();
      EXPECT_TRUE(contains_forbidden_domain_code_point(*result)) << "input '" << input << "' gave '" << *result << "'";
    } else if (published_failure) {
      EXPECT_FALSE(result.has_value()) << "input '" << input << "' gave '" << *result << "'";
    } else {
      EXPECT_EQ(value_or_failure(result), published) << "input '" << input << "'";
    }
  }
  for (const auto* list : {&kUrlParserFailures, &kUnvalidatedPunycodeCases}) {
    for (const auto& input : *list) {
      EXPECT_TRUE(seen.contains(input)) << "listed case '" << input << "' is not in the data";
    }
  }
  for (const auto& [input, _] : kTableVersionCases) {
    EXPECT_TRUE(seen.contains(input)) << "listed case '" << input << "' is not in the data";
  }
}

// ToASCII output is a fixed point: what succeeds once comes back unchanged when fed in again.
TEST(DomainToAsciiData, SuccessfulOutputsAreStable) {
  for (const auto& c : load_cases()) {
    const auto first = domain_to_ascii(c.at("input").get<std::string>());
    if (!first) {
      continue;
    }
    const auto second = domain_to_ascii(*first);
    EXPECT_EQ(value_or_failure(second), *first);
  }
}

}  // namespace
}  // namespace qv::url
