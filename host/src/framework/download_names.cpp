/*
 * Turns a suggested file name into a usable one and, where that is taken, into a numbered variant.
 * safe_download_name drops folders, replaces awkward characters, then trims and shortens;
 * first_free_name offers the result and its numbered forms to the caller's `taken`. The disk is
 * not touched here.
 */
#include "framework/download_names.hpp"

#include <cstddef>

namespace qv::framework {

namespace {

// numbered_name can add up to 7 bytes, " (9999)", after this limit was applied, so a numbered name
// may reach 207.
constexpr std::size_t kMaxNameBytes = 200;
constexpr std::size_t kMaxKeptExtension = 16;
constexpr int kMaxNumber = 9999;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where the extension starts (its dot), or npos: a dot that is not the first character.
std::size_t extension_start(std::string_view name) {
  // The last dot counts: "a.tar.gz" has the extension ".gz", while ".profile" has none.
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

// `text` cut to at most `bytes`, never inside a UTF-8 sequence.
std::string_view cut_at_boundary(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // text[end] is the first byte left out; if it continues a sequence, the cut moves back to that
  // sequence's lead byte. "aé" (3 bytes) cut to 2 becomes "a".
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  if (const std::size_t slash = suggested.find_last_of('/'); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  std::string name;
  name.reserve(suggested.size());
  for (const char c : suggested) {
    const auto byte = static_cast<unsigned char>(c);
    name += (byte < 0x20 || byte == 0x7F || c == '\\') ? '_' : c;
  }
  // Leading dots go too, so the file is not hidden, and "." or ".." ends up empty and takes the
  // fallback name.
  std::size_t begin = 0;
  while (begin < name.size() && (name[begin] == '.' || is_blank(name[begin]))) ++begin;
  std::size_t end = name.size();
  while (end > begin && is_blank(name[end - 1])) --end;
  std::string_view trimmed = std::string_view(name).substr(begin, end - begin);
  if (trimmed.empty()) return std::string(kFallbackDownloadName);
  if (trimmed.size() <= kMaxNameBytes) return std::string(trimmed);

  const std::size_t dot = extension_start(trimmed);
  // A longer extension, counted with its dot, is treated as part of the stem. A 300-byte name
  // ending in ".pdf" keeps at most 196 bytes of stem and those 4.
  const std::string_view extension =
      dot != std::string_view::npos && trimmed.size() - dot <= kMaxKeptExtension ? trimmed.substr(dot) : "";
  const std::string_view stem = trimmed.substr(0, trimmed.size() - extension.size());
  return std::string(cut_at_boundary(stem, kMaxNameBytes - extension.size())) + std::string(extension);
}

std::string numbered_name(std::string_view name, int number) {
  const std::size_t dot = extension_start(name);
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  return std::string(stem) + " (" + std::to_string(number) + ")" + std::string(extension);
}

std::optional<std::string> first_free_name(std::string_view name,
                                           const std::function<bool(const std::string&)>& taken) {
  if (!taken(std::string(name))) return std::string(name);
  // The number goes before the extension: "a.pdf", then "a (1).pdf", up to 9999, after which the
  // caller gets nullopt.
  for (int number = 1; number <= kMaxNumber; ++number) {
    std::string candidate = numbered_name(name, number);
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace qv::framework
