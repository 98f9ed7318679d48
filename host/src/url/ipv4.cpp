/*
 * Decides whether a domain is to be read as IPv4, parses it into a 32-bit number and writes such a
 * number back as dotted decimal. ends_in_a_number and parse_ipv4 share one number parser, which
 * handles the three radixes. Both ignore a single trailing dot.
 */
#include "url/ipv4.hpp"

#include <array>
#include <cstddef>
#include <optional>

namespace qv::url {
namespace {

// Values above this are out of range for every part; keeping them clamped avoids overflow.
constexpr std::uint64_t kClamp = std::uint64_t{1} << 33;

// The standard's "IPv4 number parser". Returns nullopt on failure.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) noexcept {
  if (part.empty()) return std::nullopt;
  unsigned radix = 10;
  // The prefix is cut off before the loop, so "0x" alone leaves no digits and reads as 0. A lone
  // "0" stays decimal.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : part) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (radix == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    // Rejects 8 and 9 in an octal part.
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // 2^33 is above the largest limit, 2^32, so a clamped value still fails the range checks, and
    // one more step times 16 fits easily in 64 bits.
    if (value > kClamp) value = kClamp;
  }
  return value;
}

ParseError ipv4_error(ParseErrorKind kind, std::string_view input, std::string_view why) {
  std::string detail = "IPv4 address '";
  detail.append(input);
  detail.append("': ");
  detail.append(why);
  return {kind, std::move(detail)};
}

}  // namespace

bool ends_in_a_number(std::string_view domain) noexcept {
  if (!domain.empty() && domain.back() == '.') {
    domain.remove_suffix(1);
    // A single empty part ("." alone was "") is not a number.
    if (domain.empty()) return false;
  }
  // Only one trailing dot was removed, so "a.." still has an empty last part and is no number.
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) {
    if (c < '0' || c > '9') {
      all_digits = false;
      break;
    }
  }
  // Digits count even when the number parser refuses them: "09" is bad octal, yet it makes the
  // domain an IPv4 address that then fails to parse.
  return all_digits || parse_ipv4_number(last).has_value();
}

tl::expected<std::uint32_t, ParseError> parse_ipv4(std::string_view input) {
  std::string_view rest = input;
  if (!rest.empty() && rest.back() == '.') rest.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t dots = 0;
  for (char c : rest) dots += c == '.' ? 1 : 0;
  // Also keeps `count` within the four-element array below.
  if (dots >= numbers.size()) {
    return tl::unexpected(ipv4_error(ParseErrorKind::ipv4_too_many_parts, input, "more than four parts"));
  }
  std::size_t count = 0;
  while (true) {
    const std::size_t dot = rest.find('.');
    const std::string_view part = rest.substr(0, dot);
    const auto number = parse_ipv4_number(part);
    if (!number) {
      return tl::unexpected(ipv4_error(ParseErrorKind::ipv4_non_numeric_part, input, "a part is not a number"));
    }
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) {
      return tl::unexpected(ipv4_error(ParseErrorKind::ipv4_out_of_range_part, input, "a part other than the last is above 255"));
    }
  }
  const std::uint64_t last = numbers[count - 1];
  // The last part fills the bytes the others leave: below 2^32 for one part, 2^24 for two, 2^8 for
  // four.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - count));
  if (last >= limit) {
    return tl::unexpected(ipv4_error(ParseErrorKind::ipv4_out_of_range_part, input, "the last part is too large"));
  }
  std::uint64_t address = last;
  // "1.2.3" gives 1 << 24, 2 << 16 and the last part 3, which is 1.2.0.3.
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

void append_ipv4(std::string& out, std::uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned byte = (address >> shift) & 0xFFu;
    char digits[3];
    int n = 0;
    unsigned v = byte;
    // Digits come out lowest first and are written in reverse; the do-while gives "0" for a zero
    // byte.
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n > 0) out.push_back(digits[--n]);
    if (shift != 0) out.push_back('.');
  }
}

}  // namespace qv::url
