// UTS #46 ToASCII as the URL Standard's "domain to ASCII" configures it: CheckHyphens=false, CheckBidi=true,
// CheckJoiners=true, Transitional_Processing=false, IgnoreInvalidPunycode=false, and UseSTD3ASCIIRules and
// VerifyDnsLength both equal to be_strict. The caller checks forbidden domain code points and IPv4 afterwards.

#include <algorithm>
#include <optional>
#include <vector>

#include "url/idna.hpp"
#include "url/idna/bidi_rule.hpp"
#include "url/idna/label_validity.hpp"
#include "url/idna/messages.hpp"
#include "url/idna/nfc.hpp"
#include "url/idna/punycode.hpp"
#include "url/idna/utf8.hpp"
#include "url/idna/uts46_mapping.hpp"

namespace qv::url {
namespace {

using namespace idna;

// Both limits apply only through dns_length_error, that is, in strict mode; 253 leaves out a
// trailing root dot.
constexpr std::size_t kMaxLabelLength = 63;
constexpr std::size_t kMaxDomainLength = 253;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool starts_with_ace_prefix_ignoring_case(std::string_view text) {
  return text.size() >= 4 && ascii_lower(text[0]) == 'x' && ascii_lower(text[1]) == 'n' && text[2] == '-' &&
         text[3] == '-';
}

// ASCII without any label starting with "xn--" (in any case) comes out of ToASCII merely lower-cased.
bool qualifies_for_ascii_shortcut(std::string_view domain) {
  // The prefix matters only at the start of a label: "a.xn--b" leaves the shortcut, while "axn--b"
  // stays on it.
  bool at_label_start = true;
  for (std::size_t i = 0; i < domain.size(); ++i) {
    const char c = domain[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
    if (at_label_start && (c == 'x' || c == 'X') && starts_with_ace_prefix_ignoring_case(domain.substr(i))) {
      return false;
    }
    at_label_start = c == '.';
  }
  return true;
}

std::string ascii_lowercase(std::string_view text) {
  std::string result(text.size(), '\0');
  std::transform(text.begin(), text.end(), result.begin(), ascii_lower);
  return result;
}

bool is_ascii(std::u32string_view text) {
  return std::all_of(text.begin(), text.end(), [](char32_t cp) { return cp < 0x80; });
}

// Offsets are kept instead of views because the text still grows while labels are recorded, and
// growth may move its buffer.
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
  // The loop has no step of its own: next_code_point moves `pos` past the sequence it reads.
  for (std::size_t pos = 0; pos < domain.size();) {
    const char32_t cp = next_code_point(domain, pos);
    if (!append_mapping(cp, mapped)) {
      return tl::unexpected(concat({"disallowed code point ", code_point_name(cp)}));
    }
  }
  renormalized = false;
  // The quick test spares most text a full normalisation. The flag is raised only when the text
  // really changed, since only then can it hold code points that did not come out of the mapping.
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
  // Runs once more than there are dots, so "a.b." gives "a", "b" and an empty last label, and
  // empty text gives one empty label.
  while (true) {
    // Without a further dot find() returns npos, which min() turns into the end of the text.
    const std::size_t dot = std::min(mapped.find(U'.', start), mapped.size());
    const std::u32string_view label = mapped.substr(start, dot - start);
    const std::size_t begin = domain.text.size();
    const bool punycode = label.starts_with(kAcePrefix);
    if (punycode) {
      if (!is_ascii(label)) {
        return tl::unexpected(concat({"non-ASCII code point in Punycode label ", quoted(label)}));
      }
      // The decoder appends to domain.text. `label` views `mapped`, a different buffer, so it
      // stays valid for the messages below.
      if (!punycode_decode(label.substr(kAcePrefix.size()), domain.text)) {
        return tl::unexpected(concat({"invalid Punycode in label ", quoted(label)}));
      }
      // Such a label would be written back without its prefix, giving one name two spellings:
      // "xn--abc-" stands for plain "abc". An empty result counts as ASCII too and is refused.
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

// `total` includes the dots. For "a.bc." the lengths are {1, 2, 0} and the total 5; dropping the
// root label leaves two labels and 4. For "." the total falls to 0, which is an error.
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

// Runs the stages in a fixed order: map and normalise, split and decode, check each label, apply
// the bidi rule, encode again. The first failure ends the run with its reason. Labels are checked
// in decoded form, so a name is held to the same rules whether it came as Unicode or as Punycode.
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
    // Mapping has already refused disallowed code points, so statuses are looked up again only for
    // decoded labels or after normalisation changed the text.
    const LabelChecks checks{.from_punycode = label.from_punycode, .check_statuses = renormalized, .std3_rules = strict};
    if (auto reason = invalid_label_reason(text.substr(label.begin, label.length), checks)) {
      return tl::unexpected(std::move(*reason));
    }
  }
  // The text holds decoded labels, so a right-to-left label that arrived as Punycode also brings
  // the others under the rule.
  if (is_bidi_domain(text)) {
    for (const Label& label : domain->labels) {
      const std::u32string_view view = text.substr(label.begin, label.length);
      // Empty labels are skipped because satisfies_bidi_rule reads the first code point.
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
    // Taken after the dot, so the length covers "xn--" but not the separator. "bücher.example"
    // becomes "xn--bcher-kva.example" with lengths 13 and 7.
    const std::size_t begin = result.size();
    const std::u32string_view view = text.substr(domain->labels[i].begin, domain->labels[i].length);
    if (is_ascii(view)) {
      for (const char32_t cp : view) {
        result.push_back(static_cast<char>(cp));
      }
    } else {
      result += "xn--";
      // punycode_encode appends straight after the prefix just written.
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
  if (domain.empty()) {
    return tl::unexpected(std::string("domain is empty"));
  }
  // Strict mode may not take the shortcut, which would pass over the letter-digit-hyphen and
  // length checks.
  if (!be_strict && qualifies_for_ascii_shortcut(domain)) {
    return ascii_lowercase(domain);
  }
  auto result = full_to_ascii(domain, be_strict);
  // Mapping removes ignored code points, so a domain made only of U+00AD is non-empty on entry and
  // empty here.
  if (result && result->empty()) {
    return tl::unexpected(std::string("domain is empty"));
  }
  return result;
}

}  // namespace qv::url
