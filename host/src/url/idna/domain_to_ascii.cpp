// UTS #46 ToASCII as the URL Standard's "domain to ASCII" configures it: CheckHyphens=false, CheckBidi=true,
// CheckJoiners=true, Transitional_Processing=false, IgnoreInvalidPunycode=false, and UseSTD3ASCIIRules and
// VerifyDnsLength both equal to be_strict. The caller checks forbidden domain code points and IPv4 afterwards.

#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <optional>
#include <vector>

#include "url/idna.hpp"
#include "url/idna/bidi_rule.hpp"
#include "url/idna/joiner_rules.hpp"
#include "url/idna/nfc.hpp"
#include "url/idna/properties.hpp"
#include "url/idna/punycode.hpp"
#include "url/idna/utf8.hpp"
#include "url/idna/uts46_mapping.hpp"

namespace qv::url {
namespace {

using namespace idna;

constexpr std::size_t kMaxLabelLength = 63;
constexpr std::size_t kMaxDomainLength = 253;
constexpr std::u32string_view kAcePrefix = U"xn--";

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool starts_with_ace_prefix_ignoring_case(std::string_view text) {
  return text.size() >= 4 && ascii_lower(text[0]) == 'x' && ascii_lower(text[1]) == 'n' && text[2] == '-' &&
         text[3] == '-';
}

// ASCII without any label starting with "xn--" (in any case) comes out of ToASCII merely lower-cased.
std::optional<std::string> ascii_shortcut(std::string_view domain) {
  std::string result(domain);
  bool at_label_start = true;
  for (std::size_t i = 0; i < result.size(); ++i) {
    const char c = result[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      return std::nullopt;
    }
    if (at_label_start && starts_with_ace_prefix_ignoring_case(domain.substr(i))) {
      return std::nullopt;
    }
    result[i] = ascii_lower(c);
    at_label_start = c == '.';
  }
  return result;
}

// Builds messages by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + std::string.
std::string concat(std::initializer_list<std::string_view> parts) {
  std::string result;
  for (const std::string_view part : parts) {
    result.append(part);
  }
  return result;
}

std::string code_point_name(char32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

std::string quoted(std::u32string_view label) { return concat({"'", to_utf8(label), "'"}); }

bool is_ascii(std::u32string_view text) {
  return std::all_of(text.begin(), text.end(), [](char32_t cp) { return cp < 0x80; });
}

bool is_ldh(char32_t cp) { return (cp >= U'a' && cp <= U'z') || (cp >= U'0' && cp <= U'9') || cp == U'-'; }

struct Label {
  std::size_t begin;  // into the processed text
  std::size_t length;
  bool from_punycode;
};

struct ProcessedDomain {
  std::u32string text;  // labels joined by '.', Punycode labels decoded
  std::vector<Label> labels;
};

// Mapping and normalisation. `renormalized` tells whether NFC changed the mapped text.
tl::expected<std::u32string, std::string> map_and_normalize(std::string_view domain, bool& renormalized) {
  std::u32string mapped;
  mapped.reserve(domain.size());
  for (std::size_t pos = 0; pos < domain.size();) {
    const char32_t cp = next_code_point(domain, pos);
    if (!append_mapping(cp, mapped)) {
      return tl::unexpected(concat({"disallowed code point ", code_point_name(cp)}));
    }
  }
  renormalized = false;
  if (!is_nfc_quick(mapped)) {
    std::u32string normalized = to_nfc(mapped);
    if (normalized != mapped) {
      mapped = std::move(normalized);
      renormalized = true;
    }
  }
  return mapped;
}

// Splits into labels and decodes those starting with "xn--".
tl::expected<ProcessedDomain, std::string> split_and_decode(std::u32string_view mapped) {
  ProcessedDomain domain;
  domain.text.reserve(mapped.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = std::min(mapped.find(U'.', start), mapped.size());
    const std::u32string_view label = mapped.substr(start, dot - start);
    const std::size_t begin = domain.text.size();
    const bool punycode = label.starts_with(kAcePrefix);
    if (punycode) {
      if (!is_ascii(label)) {
        return tl::unexpected(concat({"non-ASCII code point in Punycode label ", quoted(label)}));
      }
      if (!punycode_decode(label.substr(kAcePrefix.size()), domain.text)) {
        return tl::unexpected(concat({"invalid Punycode in label ", quoted(label)}));
      }
      if (is_ascii(std::u32string_view(domain.text).substr(begin))) {
        return tl::unexpected(concat({"Punycode label ", quoted(label), " does not decode to non-ASCII text"}));
      }
    } else {
      domain.text.append(label);
    }
    domain.labels.push_back(Label{begin, domain.text.size() - begin, punycode});
    if (dot == mapped.size()) {
      break;
    }
    domain.text.push_back(U'.');
    start = dot + 1;
  }
  return domain;
}

// The UTS #46 validity criteria for one label, bidi aside (it needs the whole domain).
std::optional<std::string> invalid_label_reason(std::u32string_view label, bool from_punycode, bool check_statuses,
                                                bool strict) {
  if (label.empty()) {
    return std::nullopt;
  }
  if (from_punycode || check_statuses) {
    for (const char32_t cp : label) {
      if (status_of(cp) != Status::valid) {
        return concat({"code point ", code_point_name(cp), " is not valid in label ", quoted(label)});
      }
    }
  }
  if (from_punycode) {
    if (label.starts_with(kAcePrefix)) {
      return "Punycode label decodes to a label beginning with \"xn--\"";
    }
    if (!is_nfc(label)) {
      return concat({"label ", quoted(label), " is not in Normalization Form C"});
    }
  }
  if (strict) {
    for (const char32_t cp : label) {
      if (cp < 0x80 && !is_ldh(cp)) {
        return concat({"code point ", code_point_name(cp), " is not a letter, digit or hyphen"});
      }
    }
  }
  if (is_mark(properties_of(label.front()))) {
    return concat({"label ", quoted(label), " begins with a combining mark"});
  }
  if (!satisfies_joiner_rules(label)) {
    return concat({"zero width joiner or non-joiner out of context in label ", quoted(label)});
  }
  return std::nullopt;
}

std::optional<std::string> dns_length_error(const std::vector<std::size_t>& label_lengths, std::size_t total) {
  std::size_t count = label_lengths.size();
  if (count > 1 && label_lengths.back() == 0) {
    --count;  // the root label and its dot
    --total;
  }
  if (total == 0 || total > kMaxDomainLength) {
    return concat({"domain length ", std::to_string(total), " is outside 1 to 253"});
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (label_lengths[i] == 0 || label_lengths[i] > kMaxLabelLength) {
      return concat({"label length ", std::to_string(label_lengths[i]), " is outside 1 to 63"});
    }
  }
  return std::nullopt;
}

tl::expected<std::string, std::string> full_to_ascii(std::string_view input, bool strict) {
  bool renormalized = false;
  auto mapped = map_and_normalize(input, renormalized);
  if (!mapped) {
    return tl::unexpected(std::move(mapped.error()));
  }
  auto domain = split_and_decode(*mapped);
  if (!domain) {
    return tl::unexpected(std::move(domain.error()));
  }
  const std::u32string_view text = domain->text;
  for (const Label& label : domain->labels) {
    if (auto reason =
            invalid_label_reason(text.substr(label.begin, label.length), label.from_punycode, renormalized, strict)) {
      return tl::unexpected(std::move(*reason));
    }
  }
  if (is_bidi_domain(text)) {
    for (const Label& label : domain->labels) {
      const std::u32string_view view = text.substr(label.begin, label.length);
      if (!view.empty() && !satisfies_bidi_rule(view)) {
        return tl::unexpected(concat({"label ", quoted(view), " breaks the bidi rule"}));
      }
    }
  }

  std::string result;
  result.reserve(text.size() + 8);
  std::vector<std::size_t> label_lengths;
  for (std::size_t i = 0; i < domain->labels.size(); ++i) {
    if (i > 0) {
      result.push_back('.');
    }
    const std::size_t begin = result.size();
    const std::u32string_view view = text.substr(domain->labels[i].begin, domain->labels[i].length);
    if (is_ascii(view)) {
      for (const char32_t cp : view) {
        result.push_back(static_cast<char>(cp));
      }
    } else {
      result += "xn--";
      if (!punycode_encode(view, result)) {
        return tl::unexpected(concat({"label ", quoted(view), " is too long for Punycode"}));
      }
    }
    label_lengths.push_back(result.size() - begin);
  }
  if (strict) {
    if (auto reason = dns_length_error(label_lengths, result.size())) {
      return tl::unexpected(std::move(*reason));
    }
  }
  return result;
}

}  // namespace

tl::expected<std::string, std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  tl::expected<std::string, std::string> result;
  if (auto shortcut = be_strict ? std::nullopt : ascii_shortcut(domain)) {
    result = std::move(*shortcut);
  } else {
    result = full_to_ascii(domain, be_strict);
  }
  if (result && result->empty()) {
    return tl::unexpected(std::string("domain is empty"));
  }
  return result;
}

}  // namespace qv::url
