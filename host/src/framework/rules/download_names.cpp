#include "framework/rules/download_names.hpp"

#include <cstddef>

#include "base/utf8_codec.hpp"

namespace qv::framework {

namespace {

constexpr std::size_t kMaxNameBytes = 200;
constexpr std::size_t kMaxKeptExtension = 16;
constexpr int kMaxNumber = 9999;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Characters that change how the rest of a name is shown without showing themselves: bidirectional
// marks, embeddings, overrides and isolates, zero-width spaces and joiners, invisible operators and
// the byte-order mark. Kept, one could make "hisobot\u202Efdp.exe" show as "hisobotexe.pdf".
bool is_invisible_format(char32_t cp) {
  return (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2064) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0x061C || cp == 0xFEFF;
}

// C1 controls (U+0080 to U+009F): no font shows them, some terminals act on them.
bool is_c1_control(char32_t cp) { return cp >= 0x80 && cp <= 0x9F; }

// Line and paragraph separators, like the C0 controls, would break a name over lines.
bool is_line_break(char32_t cp) { return cp == 0x2028 || cp == 0x2029; }

// Where the extension starts (its dot), or npos: a dot that is not the first character.
std::size_t extension_start(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

// `text` cut to at most `bytes`, never inside a UTF-8 sequence.
std::string_view cut_at_boundary(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string safe_download_name(std::string_view suggested, std::string_view fallback) {
  if (const std::size_t slash = suggested.find_last_of('/'); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  std::string name;
  name.reserve(suggested.size());
  for (std::size_t pos = 0; pos < suggested.size();) {
    const base::utf8::Decoded decoded = base::utf8::decode(suggested, pos);
    const char32_t cp = decoded.code_point;
    pos += decoded.length;
    if (is_invisible_format(cp) || is_c1_control(cp)) continue;
    if (!decoded.well_formed || cp < 0x20 || cp == 0x7F || cp == '\\' || is_line_break(cp)) {
      name += '_';
    } else {
      base::utf8::append(name, cp);
    }
  }
  std::size_t begin = 0;
  while (begin < name.size() && (name[begin] == '.' || is_blank(name[begin]))) ++begin;
  std::size_t end = name.size();
  while (end > begin && is_blank(name[end - 1])) --end;
  std::string_view trimmed = std::string_view(name).substr(begin, end - begin);
  if (trimmed.empty()) return std::string(fallback);
  if (trimmed.size() <= kMaxNameBytes) return std::string(trimmed);

  const std::size_t dot = extension_start(trimmed);
  const std::string_view extension =
      dot != std::string_view::npos && trimmed.size() - dot <= kMaxKeptExtension ? trimmed.substr(dot) : "";
  const std::string_view stem = trimmed.substr(0, trimmed.size() - extension.size());
  return std::string(cut_at_boundary(stem, kMaxNameBytes - extension.size())) + std::string(extension);
}

DownloadNaming usable_download_naming(DownloadNaming naming) {
  const DownloadNaming neutral;
  const std::string_view suffix = naming.partial_suffix;
  const bool dotted_name = suffix.size() > 1 && suffix.front() == '.' &&
                           safe_download_name(suffix.substr(1), "") == suffix.substr(1);
  if (!dotted_name) naming.partial_suffix = neutral.partial_suffix;
  naming.fallback_name = safe_download_name(naming.fallback_name, neutral.fallback_name);
  return naming;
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
  for (int number = 1; number <= kMaxNumber; ++number) {
    std::string candidate = numbered_name(name, number);
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace qv::framework
