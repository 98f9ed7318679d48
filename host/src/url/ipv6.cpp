/*
 * Parses the text of an IPv6 address into eight 16-bit pieces and writes them back in canonical
 * form. The parser fills pieces from the left, remembers where "::" stood and moves the pieces
 * after it to the end once the input is used up. The writer first looks for the run of zeros to
 * shorten, then prints the pieces around it.
 */
#include "url/ipv6.hpp"

#include <cstddef>
#include <optional>
#include <utility>

#include "url/percent_encode.hpp"

namespace qv::url {
namespace {

tl::unexpected<ParseError> ipv6_error(ParseErrorKind kind, std::string_view input, std::string_view why) {
  std::string detail = "IPv6 address '";
  detail.append(input);
  detail.append("': ");
  detail.append(why);
  return tl::unexpected(ParseError{kind, std::move(detail)});
}

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

}  // namespace

tl::expected<Ipv6Address, ParseError> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = input.size();
  // A leading "::" takes one piece, left at zero, so `compress` starts at 1.
  if (n > 0 && input[0] == ':') {
    if (n < 2 || input[1] != ':') {
      return ipv6_error(ParseErrorKind::ipv6_invalid_compression, input, "starts with a single ':'");
    }
    p += 2;
    ++piece;
    compress = piece;
  }
  while (p < n) {
    // Keeps `piece` a valid index for the writes below.
    if (piece == 8) return ipv6_error(ParseErrorKind::ipv6_too_many_pieces, input, "more than eight pieces");
    // The colon after a piece is consumed together with that piece, so a colon here is the second
    // one of "::".
    if (input[p] == ':') {
      if (compress) return ipv6_error(ParseErrorKind::ipv6_multiple_compression, input, "more than one '::'");
      ++p;
      ++piece;
      compress = piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && p < n && is_hex_digit(input[p])) {
      value = value * 16 + hex_value(input[p]);
      ++p;
      ++length;
    }
    if (p < n && input[p] == '.') {
      if (length == 0) return ipv6_error(ParseErrorKind::ipv4_in_ipv6_invalid_code_point, input, "'.' without a number");
      // The digits were read as hex; go back and read them again as decimal.
      p -= length;
      // The IPv4 part fills two pieces, so it can start at piece 6 at the latest.
      if (piece > 6) return ipv6_error(ParseErrorKind::ipv4_in_ipv6_too_many_pieces, input, "no room for an IPv4 part");
      int numbers_seen = 0;
      while (p < n) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (input[p] == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return ipv6_error(ParseErrorKind::ipv4_in_ipv6_invalid_code_point, input, "bad character in the IPv4 part");
          }
        }
        if (p >= n || !is_digit(input[p])) {
          return ipv6_error(ParseErrorKind::ipv4_in_ipv6_invalid_code_point, input, "missing number in the IPv4 part");
        }
        while (p < n && is_digit(input[p])) {
          const auto digit = static_cast<unsigned>(input[p] - '0');
          // The optional tells "no digit yet" from a value of 0, so "0" passes and "01" fails.
          if (!ipv4_piece) {
            ipv4_piece = digit;
          } else if (*ipv4_piece == 0) {
            return ipv6_error(ParseErrorKind::ipv4_in_ipv6_invalid_code_point, input, "leading zero in the IPv4 part");
          } else {
            *ipv4_piece = *ipv4_piece * 10 + digit;
          }
          if (*ipv4_piece > 255) {
            return ipv6_error(ParseErrorKind::ipv4_in_ipv6_out_of_range_part, input, "IPv4 part above 255");
          }
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) {
        return ipv6_error(ParseErrorKind::ipv4_in_ipv6_too_few_parts, input, "IPv4 part has fewer than four numbers");
      }
      // The inner loop ran to the end of the input, so nothing can follow the IPv4 part.
      break;
    }
    if (p < n && input[p] == ':') {
      ++p;
      // A trailing "::" passes here, since its second colon is still unread.
      if (p >= n) return ipv6_error(ParseErrorKind::ipv6_invalid_code_point, input, "ends with a single ':'");
    } else if (p < n) {
      return ipv6_error(ParseErrorKind::ipv6_invalid_code_point, input, "bad character");
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // Moves the pieces after "::" to the end, last one first. For "1::2" the 2 sits at index 2 and
    // compress is 2, so one swap takes it to index 7 and leaves zeros between.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return ipv6_error(ParseErrorKind::ipv6_too_few_pieces, input, "fewer than eight pieces");
  }
  return address;
}

void append_ipv6(std::string& out, const Ipv6Address& address) {
  // The first longest run of zero pieces, if at least two long.
  std::size_t best_start = 8;
  // Starting at 1 leaves a lone zero piece uncompressed; best_start then stays 8, which matches no
  // index.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    // The strict comparison keeps the first of two equally long runs.
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char hex[] = "0123456789abcdef";
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best_start) {
      // The piece before has already written its ':', so one more completes the "::"; at index 0
      // both are needed.
      out.append(i == 0 ? "::" : ":");
      ignore0 = true;
      continue;
    }
    const unsigned v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (v >> shift) & 0xFu;
      // Skips leading zeros, but the last digit is written regardless, so a zero piece gives "0".
      if (digit != 0 || started || shift == 0) {
        out.push_back(hex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
}

}  // namespace qv::url
