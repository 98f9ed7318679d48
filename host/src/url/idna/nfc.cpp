/*
 * Brings text to Unicode Normalization Form C in three steps on one working string: decompose
 * every code point, sort each run of marks by combining class, then compose in place. The order
 * matters, since composition compares neighbouring classes and relies on sorted marks. A cheap
 * property test comes before the exact check, which normalises and compares only when that test is
 * inconclusive. Hangul is computed, while other characters are found by binary search in sorted
 * tables.
 */
#include "url/idna/nfc.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "url/idna/properties.hpp"

namespace qv::url::idna {
namespace {

// Hangul syllables decompose and compose algorithmically.
constexpr char32_t kHangulSBase = 0xAC00;
constexpr char32_t kHangulLBase = 0x1100;
constexpr char32_t kHangulVBase = 0x1161;
// One below the first trailing consonant, so that offset 0 can mean "none".
constexpr char32_t kHangulTBase = 0x11A7;
constexpr char32_t kHangulLCount = 19;
constexpr char32_t kHangulVCount = 21;
constexpr char32_t kHangulTCount = 28;
// 21 * 28 = 588 syllables per leading consonant, and 19 * 588 = 11172 in all.
constexpr char32_t kHangulNCount = kHangulVCount * kHangulTCount;
constexpr char32_t kHangulSCount = kHangulLCount * kHangulNCount;

std::uint8_t combining_class_of(char32_t cp) { return cp < 0x300 ? 0 : combining_class(properties_of(cp)); }

void append_decomposition(char32_t cp, std::u32string& out) {
  if (cp < 0xC0) {
    out.push_back(cp);
    return;
  }
  if (cp >= kHangulSBase && cp < kHangulSBase + kHangulSCount) {
    // U+D55C has index 10588: 10588 / 588 = 18 gives U+1112, the remainder 4 / 28 = 0 gives
    // U+1161, and 10588 % 28 = 4 gives U+11AB.
    const char32_t index = cp - kHangulSBase;
    out.push_back(kHangulLBase + index / kHangulNCount);
    out.push_back(kHangulVBase + (index % kHangulNCount) / kHangulTCount);
    if (index % kHangulTCount != 0) {
      out.push_back(kHangulTBase + index % kHangulTCount);
    }
    return;
  }
  const auto& keys = data::decomposed_code_points;
  const auto found = std::lower_bound(keys.begin(), keys.end(), static_cast<std::uint32_t>(cp));
  if (found == keys.end() || *found != cp) {
    out.push_back(cp);
    return;
  }
  // The low three bits hold the length and the rest the offset into the pool: 42 means two code
  // points from offset 5. The result is not decomposed again, so the pool must hold full
  // decompositions.
  const std::uint32_t slice = data::decomposition_slices[static_cast<std::size_t>(found - keys.begin())];
  out.append(data::decomposition_pool.data() + (slice >> 3), slice & 0x7u);
}

// Canonical ordering: stable sort of each run of non-starters by combining class.
void reorder_marks(std::u32string& text) {
  std::size_t run_start = 0;
  while (run_start < text.size()) {
    if (combining_class_of(text[run_start]) == 0) {
      ++run_start;
      continue;
    }
    std::size_t run_end = run_start;
    while (run_end < text.size() && combining_class_of(text[run_end]) != 0) {
      ++run_end;
    }
    if (run_end - run_start > 1) {
      // Stability matters, as marks of equal class must keep their order. U+0301 (230) before
      // U+0323 (220) is swapped.
      std::stable_sort(text.begin() + static_cast<std::ptrdiff_t>(run_start),
                       text.begin() + static_cast<std::ptrdiff_t>(run_end),
                       [](char32_t a, char32_t b) { return combining_class_of(a) < combining_class_of(b); });
    }
    run_start = run_end;
  }
}

std::optional<char32_t> compose_pair(char32_t first, char32_t second) {
  if (first >= kHangulLBase && first < kHangulLBase + kHangulLCount && second >= kHangulVBase &&
      second < kHangulVBase + kHangulVCount) {
    return kHangulSBase + ((first - kHangulLBase) * kHangulVCount + (second - kHangulVBase)) * kHangulTCount;
  }
  // Only a syllable without a trailing consonant can take one, hence the test for a multiple of
  // 28.
  if (first >= kHangulSBase && first < kHangulSBase + kHangulSCount && (first - kHangulSBase) % kHangulTCount == 0 &&
      second > kHangulTBase && second < kHangulTBase + kHangulTCount) {
    return first + (second - kHangulTBase);
  }
  // Code points fit in 21 bits, so the two halves never overlap and keys sort by first, then
  // second.
  const std::uint64_t key = (static_cast<std::uint64_t>(first) << 21) | second;
  const auto& keys = data::composition_keys;
  const auto found = std::lower_bound(keys.begin(), keys.end(), key);
  if (found == keys.end() || *found != key) {
    return std::nullopt;
  }
  return data::composites[static_cast<std::size_t>(found - keys.begin())];
}

// Canonical composition of a decomposed, reordered string, in place.
void compose(std::u32string& text) {
  constexpr std::size_t kNoStarter = static_cast<std::size_t>(-1);
  std::size_t starter = kNoStarter;
  int last_class = -1;  // class of the last code point kept after the starter; -1: none yet
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t cp = text[i];
    const int cp_class = combining_class_of(cp);
    if (starter != kNoStarter) {
      // A kept mark of the same or a higher class stands between the starter and this code point
      // and blocks it; a starter after any kept mark is blocked likewise.
      const bool blocked = last_class != -1 && (last_class == 0 || last_class >= cp_class);
      if (!blocked) {
        if (const auto composite = compose_pair(text[starter], cp)) {
          text[starter] = *composite;
          // The absorbed code point is not kept and last_class stays as it was, so the next one is
          // tried against the new composite.
          continue;
        }
      }
    }
    // `kept` never runs ahead of `i`, so no unread code point is overwritten.
    text[kept] = cp;
    if (cp_class == 0) {
      starter = kept;
      last_class = -1;
    } else {
      last_class = cp_class;
    }
    ++kept;
  }
  text.resize(kept);
}

}  // namespace

// False means only that the exact check is needed, not that the text is unnormalised.
bool is_nfc_quick(std::u32string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char32_t cp) { return cp >= 0x300 && needs_nfc_check(properties_of(cp)); });
}

std::u32string to_nfc(std::u32string_view text) {
  std::u32string result;
  result.reserve(text.size() + 4);
  for (const char32_t cp : text) {
    append_decomposition(cp, result);
  }
  reorder_marks(result);
  compose(result);
  return result;
}

bool is_nfc(std::u32string_view text) { return is_nfc_quick(text) || to_nfc(text) == text; }

}  // namespace qv::url::idna
