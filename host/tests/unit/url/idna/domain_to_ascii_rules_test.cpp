// Behaviour of domain_to_ascii beyond the published cases: joiner and bidi rules, Punycode label validation,
// the ASCII shortcut and strict mode. Expected Punycode was computed with an independent RFC 3492 encoder.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/idna.hpp"
#include "value_or_failure.hpp"

namespace qv::url {
namespace {

struct Case {
  const char* input;
  std::optional<std::string> expected;  // nullopt: failure
};

void expect_cases(const std::vector<Case>& cases, bool strict = false) {
  for (const Case& c : cases) {
    const auto result = domain_to_ascii(c.input, strict);
    if (c.expected) {
      EXPECT_EQ(value_or_failure(result), *c.expected) << "input '" << c.input << "'";
    } else {
      EXPECT_FALSE(result.has_value()) << "input '" << c.input << "' gave '" << *result << "'";
    }
  }
}

TEST(DomainToAsciiRules, ZeroWidthNonJoinerNeedsJoiningLettersOrVirama) {
  expect_cases({
      {"\u0628\u200C\u0628", "xn--ngba799q"},              // dual-joining on both sides
      {"\u0628\u064E\u200C\u064E\u0628", "xn--ngba7ia3604a"},  // transparent marks in between are skipped
      {"\u0628\u200C\u0627", "xn--mgbb899q"},              // right-joining after it is enough
      {"\u0627\u200C\u0628", std::nullopt},                // ALEF does not join to the left
      {"\u0628\u200C", std::nullopt},                      // nothing after it
      {"a\u200Cb", std::nullopt},                          // Latin letters do not join
      {"\u0915\u094D\u200C\u0937", "xn--11b2ezcs70k"},      // after a virama
  });
}

TEST(DomainToAsciiRules, ZeroWidthJoinerOnlyAfterVirama) {
  expect_cases({
      {"\u0915\u094D\u200D\u0937", "xn--11b2ezcw70k"},
      {"\u0915\u200D\u0937", std::nullopt},
      {"\u0628\u200D\u0628", std::nullopt},  // joining letters do not license ZWJ
  });
}

TEST(DomainToAsciiRules, BidiRuleAppliesToEveryLabelOfABidiDomain) {
  expect_cases({
      {"\u05D0\u05D1.com", "xn--4dbc.com"},
      {"\u05D01", "xn--1-zhc"},          // an RTL label may end in a European digit
      {"\u05D0\u0661", "xn--4db40a"},    // ... or an Arabic-Indic one
      {"\u05D0\u05B0", "xn--7cb7d"},     // ... followed by non-spacing marks
      {"\u05D0.a\u0300b", "xn--4db.xn--b-rfa"},
      {"\u05D0.ab1", "xn--4db.ab1"},     // an LTR label may end in a digit
      {"\u05D01\u0661", std::nullopt},   // European and Arabic-Indic digits mixed
      {"\u05D0-", std::nullopt},         // an RTL label ending in a separator
      {"a\u05D0", std::nullopt},         // R inside an LTR label
      {"a\u0661", std::nullopt},         // AN makes it a bidi domain, and AN is not allowed in an LTR label
      {"\u0661\u0662", std::nullopt},    // a label must start with L, R or AL
      {"1.\u05D0", std::nullopt},        // "1" is fine alone, not in a bidi domain
      {"a-.\u05D0", std::nullopt},       // neither is an LTR label ending in a hyphen
      {"a-.b", "a-.b"},
  });
}

TEST(DomainToAsciiRules, PunycodeLabelsAreDecodedAndValidated) {
  expect_cases({
      {"XN--ZCA.com", "xn--zca.com"},  // the prefix and digits in any case
      {"xn--", std::nullopt},          // decodes to nothing
      {"xn--abc-", std::nullopt},      // decodes to ASCII only
      {"xn--wca", std::nullopt},       // U+00DC: a mapped code point, not a valid one
      {"xn--u-ccb", std::nullopt},     // 'u' U+0308: not NFC
      {"xn--a-bcb", std::nullopt},     // begins with a combining mark
      {"xn--zva", std::nullopt},       // U+0378: unassigned
      {"xn--xn---yna", std::nullopt},  // decodes to a label that itself begins with "xn--"
      {"xn--ab-j1t", std::nullopt},    // ZWNJ between Latin letters: joiner rules apply to decoded labels
      {"xn--\u00DF", std::nullopt},    // non-ASCII in a Punycode label
  });
}

TEST(DomainToAsciiRules, MappingAndNormalisation) {
  expect_cases({
      {"\uFF21\uFF22\uFF23\uFF0E\uFF43\uFF4F\uFF4D", "abc.com"},  // full-width forms and full stop
      {"a\u3002b\uFF61c", "a.b.c"},                                // ideographic and halfwidth full stops
      {"a\u0300", "xn--0ca"},                                      // composed to U+00E0
      {"\u0300a", std::nullopt},                                   // a label may not begin with a mark
      {"\u00C0\u0323", "xn--ksa952l"},  // mapped to lower case, reordered, composed to U+1EA1 U+0300
      {"\uFB01x", "fix"},                                          // a ligature maps to a sequence
      {"\u00DF\u03C2", "xn--zca29l"},                              // deviations stay (nontransitional)
      {"a\xFF" "b", std::nullopt},  // bytes that are not UTF-8 read as U+FFFD, which is disallowed
  });
}

TEST(DomainToAsciiRules, EmptyResultFails) {
  expect_cases({
      {"", std::nullopt},
      {"\u00AD", std::nullopt},  // only ignored code points
      {".", "."},
      {"a..", "a.."},
  });
}

TEST(DomainToAsciiRules, AsciiShortcutLowerCasesButStillChecksPunycode) {
  expect_cases({
      {"ExAmPlE.CoM", "example.com"},
      {"a_b!c", "a_b!c"},      // STD3 rules are off unless strict
      {"xn-a.xn-", "xn-a.xn-"},
      {"example.XN--a", std::nullopt},
      {"Xn--a", std::nullopt},
  });
}

TEST(DomainToAsciiRules, StrictModeAppliesStd3RulesAndDnsLengths) {
  const std::string label63(63, 'a');
  const std::string label64(64, 'a');
  // 3 * 63 + 61 + 3 dots = 253
  const std::string domain253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'a');
  const std::string domain254 = domain253 + "a";
  expect_cases(
      {
          {"Example.com", "example.com"},
          {"a_b", std::nullopt},
          {"a\u00A0b", std::nullopt},  // maps to a space
          {"\u2260", "xn--1ch"},       // valid in the mapping table; STD3 rules only restrict ASCII
          {label63.c_str(), label63},
          {label64.c_str(), std::nullopt},
          {domain253.c_str(), domain253},
          {(domain253 + ".").c_str(), domain253 + "."},  // the root label is not counted
          {domain254.c_str(), std::nullopt},
          {"a..b", std::nullopt},
          {".", std::nullopt},
          {"", std::nullopt},
          {"b\u00FCcher.de", "xn--bcher-kva.de"},
      },
      true);
  expect_cases({{"a_b", "a_b"}, {label64.c_str(), label64}, {domain254.c_str(), domain254}, {"a..b", "a..b"}});
}

TEST(DomainToAsciiRules, FailuresCarryAReason) {
  const auto result = domain_to_ascii("xn--a.com");
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().find("U+0080"), std::string::npos) << result.error();
}

}  // namespace
}  // namespace qv::url
