/*
 * Converts between code points and Punycode, appending to the caller's string in both directions.
 * The encoder writes the ASCII code points first, then one variable-length number for each
 * remaining code point, in ascending order of value. The decoder reads these numbers back and
 * inserts each code point at its place. Both sides run the same threshold and adapt steps, so
 * their bias must change in lockstep or the digits would be read wrongly.
 */
#include "url/idna/punycode.hpp"

#include <cstdint>
#include <limits>

namespace qv::url::idna {
namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr char32_t kDelimiter = U'-';
constexpr std::uint32_t kMaxValue = std::numeric_limits<std::uint32_t>::max();

// Picks the bias for the next number from the size of the last one, scaled by the string length so
// far. Each division by 35 adds 36 to the result, so large deltas give a high bias and more digits
// with a low threshold.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first_time) {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Clamps k - bias to 1..26. With bias 90, k = 108 gives 18; with bias 72 it gives 26.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) {
    return kTMin;
  }
  if (k >= bias + kTMax) {
    return kTMax;
  }
  return k - bias;
}

char encode_digit(std::uint32_t digit) {
  return static_cast<char>(digit < 26 ? 'a' + digit : '0' + (digit - 26));
}

// Returns kBase for a code point that is no digit.
std::uint32_t decode_digit(char32_t cp) {
  if (cp >= U'0' && cp <= U'9') {
    return cp - U'0' + 26;
  }
  if (cp >= U'a' && cp <= U'z') {
    return cp - U'a';
  }
  if (cp >= U'A' && cp <= U'Z') {
    return cp - U'A';
  }
  return kBase;
}

}  // namespace

bool punycode_encode(std::u32string_view input, std::string& out) {
  std::uint32_t basic_count = 0;
  for (const char32_t cp : input) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      ++basic_count;
    }
  }
  if (basic_count > 0) {
    out.push_back(static_cast<char>(kDelimiter));
  }
  // Checked before the narrowing below, which would otherwise cut the length.
  if (input.size() > kMaxValue - 1) {
    return false;
  }
  const auto input_length = static_cast<std::uint32_t>(input.size());
  std::uint32_t n = kInitialN;
  std::uint32_t delta = 0;
  std::uint32_t bias = kInitialBias;
  std::uint32_t handled = basic_count;
  while (handled < input_length) {
    std::uint32_t next = kMaxValue;  // smallest code point not yet handled
    for (const char32_t cp : input) {
      if (cp >= n && cp < next) {
        next = cp;
      }
    }
    // Tests by division whether the next step would overflow, before multiplying.
    if (next - n > (kMaxValue - delta) / (handled + 1)) {
      return false;
    }
    // Every skipped code point value stands for handled + 1 possible insert positions.
    delta += (next - n) * (handled + 1);
    n = next;
    for (const char32_t cp : input) {
      if (cp < n) {
        if (delta == kMaxValue) {
          return false;
        }
        // Each smaller code point to the left moves the insert position one further.
        ++delta;
      } else if (cp == n) {
        std::uint32_t q = delta;
        for (std::uint32_t k = kBase;; k += kBase) {
          const std::uint32_t t = threshold(k, bias);
          if (q < t) {
            break;
          }
          // For "bücher" delta is 745: digit 10 is 'k', then 21 is 'v', and the rest 0 is 'a',
          // which gives "bcher-kva".
          out.push_back(encode_digit(t + (q - t) % (kBase - t)));
          q = (q - t) / (kBase - t);
        }
        out.push_back(encode_digit(q));
        bias = adapt(delta, handled + 1, handled == basic_count);
        delta = 0;
        ++handled;
      }
    }
    ++delta;
    ++n;
  }
  return true;
}

bool punycode_decode(std::u32string_view input, std::u32string& out) {
  // `out` may already hold text, so lengths and insert positions count from here.
  const std::size_t out_start = out.size();
  // Basic code points are those before the last delimiter; a delimiter at the very start is a digit (invalid).
  const std::size_t delimiter = input.rfind(kDelimiter);
  std::size_t in = 0;
  if (delimiter != std::u32string_view::npos && delimiter > 0) {
    for (std::size_t i = 0; i < delimiter; ++i) {
      if (input[i] >= 0x80) {
        return false;
      }
      out.push_back(input[i]);
    }
    in = delimiter + 1;
  }
  std::uint32_t n = kInitialN;
  std::uint32_t i = 0;
  std::uint32_t bias = kInitialBias;
  while (in < input.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) {
        return false;
      }
      const std::uint32_t digit = decode_digit(input[in++]);
      // The second test keeps i + digit * w within 32 bits.
      if (digit >= kBase || digit > (kMaxValue - i) / w) {
        return false;
      }
      i += digit * w;
      const std::uint32_t t = threshold(k, bias);
      if (digit < t) {
        break;
      }
      if (w > kMaxValue / (kBase - t)) {
        return false;
      }
      w *= kBase - t;
    }
    const auto length = static_cast<std::uint32_t>(out.size() - out_start) + 1;
    // old_i is 0 only for the first number, because `i` is incremented after each insertion.
    bias = adapt(i - old_i, length, old_i == 0);
    if (i / length > kMaxValue - n) {
      return false;
    }
    // One number carries both value and position: for "bcher-kva" i is 745 and length 6, so n
    // grows by 124 to U+00FC and the position is 745 % 6 = 1.
    n += i / length;
    i %= length;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) {
      return false;
    }
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(out_start + i), n);
    ++i;
  }
  return true;
}

}  // namespace qv::url::idna
