#include "framework/rules/download_names.hpp"

#include <gtest/gtest.h>

#include "base/utf8_codec.hpp"

#include <set>
#include <string>

namespace qv::framework {
namespace {

// What the program gives for a name that leaves nothing usable.
const std::string kFallback = "nomsiz";

TEST(SafeDownloadName, KeepsOneHarmlessFileName) {
  struct Case {
    std::string suggested;
    std::string expected;
  };
  const Case cases[] = {
      {"hisobot.pdf", "hisobot.pdf"},
      {"Yo'l belgilari 2025.pdf", "Yo'l belgilari 2025.pdf"},
      {"savollar — javoblar.txt", "savollar — javoblar.txt"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"papka/ichida/fayl.zip", "fayl.zip"},
      {"..\\..\\win.ini", "_.._win.ini"},
      {"..", kFallback},
      {".", kFallback},
      {"", kFallback},
      {"dir/", kFallback},
      {"  bo'sh joy.txt  ", "bo'sh joy.txt"},
      {".yashirin", "yashirin"},
      {"qator\nbo'linishi\t.txt", "qator_bo'linishi_.txt"},
      {std::string("nol\0bayt.txt", 12), "nol_bayt.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safe_download_name(c.suggested, kFallback), c.expected) << c.suggested;
  }
}

TEST(SafeDownloadName, ShowsTheExtensionItHas) {
  struct Case {
    std::string suggested;
    std::string expected;
  };
  const Case cases[] = {
      // Right-to-left override: shown as "hisobotexe.pdf" while it is an .exe.
      {"hisobot\u202Efdp.exe", "hisobotfdp.exe"},
      {"\u202Ahisobot\u202C.pdf", "hisobot.pdf"},  // embedding and pop
      {"\u202Dchap\u202B.txt", "chap.txt"},        // left-to-right override, right-to-left embedding
      {"ras\u2066m\u2069.png\u2067\u2068", "rasm.png"},  // isolates
      {"rasm\u200B.png", "rasm.png"},               // zero-width space
      {"rasm.p\u200Cn\u200Dg", "rasm.png"},        // zero-width non-joiner and joiner
      {"\u200Ehujjat\u200F.pdf", "hujjat.pdf"},    // left-to-right and right-to-left marks
      {"\u061Chujjat.pdf", "hujjat.pdf"},           // Arabic letter mark
      {"fayl\u2060.txt\uFEFF", "fayl.txt"},        // word joiner, byte-order mark
      {"\u200B.bashrc", "bashrc"},                  // a hidden file behind an invisible character
      {"\u202E\u200B", kFallback},
      {"c1\u0085nazorat\u009B.txt", "c1nazorat.txt"},  // C1 controls (next line, CSI)
      {"qator\u2028ajratgich\u2029.txt", "qator_ajratgich_.txt"},
      {"bayt\xFF\xC3.txt", "bayt__.txt"},          // not UTF-8
      {"o'zbekcha — ҳужжат № 3.pdf", "o'zbekcha — ҳужжат № 3.pdf"},
      {"عربي.pdf", "عربي.pdf"},                      // right-to-left letters themselves stay
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safe_download_name(c.suggested, kFallback), c.expected) << c.suggested;
  }
}

// Each range of characters a name loses, at both of its ends, against the visible characters just
// outside it: a bound one off either way fails here.
TEST(SafeDownloadName, EveryRangeItRemovesEndsWhereItShould) {
  enum class Fate { removed, kept, replaced };
  struct Case {
    char32_t code_point;
    Fate fate;
  } const cases[] = {
      {0x007F, Fate::replaced}, {0x0080, Fate::removed}, {0x009F, Fate::removed}, {0x00A0, Fate::kept},  // C1
      {0x200A, Fate::kept}, {0x200B, Fate::removed}, {0x200F, Fate::removed}, {0x2010, Fate::kept},    // zero width, marks
      {0x2029, Fate::replaced}, {0x202A, Fate::removed}, {0x202E, Fate::removed}, {0x202F, Fate::kept},  // embeddings, overrides
      {0x205F, Fate::kept}, {0x2060, Fate::removed}, {0x2064, Fate::removed},                          // joiner, invisible operators
      {0x2066, Fate::removed}, {0x2069, Fate::removed},                                                // isolates
      {0x061B, Fate::kept}, {0x061C, Fate::removed}, {0x061D, Fate::kept},                             // Arabic letter mark
      {0xFEFE, Fate::kept}, {0xFEFF, Fate::removed},                                                   // byte-order mark
  };
  for (const Case& c : cases) {
    std::string character;
    base::utf8::append(character, c.code_point);
    const std::string expected = c.fate == Fate::removed ? "ab.txt"
                                 : c.fate == Fate::kept  ? "a" + character + "b.txt"
                                                         : "a_b.txt";
    EXPECT_EQ(safe_download_name("a" + character + "b.txt", kFallback), expected)
        << std::hex << "U+" << static_cast<int>(c.code_point);
  }
}

TEST(SafeDownloadName, LongNamesAreCutOnACharacterBoundaryKeepingTheExtension) {
  std::string long_name;
  for (int i = 0; i < 150; ++i) long_name += "ш";  // two bytes each
  const std::string cut = safe_download_name(long_name + ".pdf", kFallback);
  EXPECT_LE(cut.size(), 200U);
  EXPECT_EQ(cut.substr(cut.size() - 4), ".pdf");
  EXPECT_EQ(cut.size() % 2, 0U) << "a character was split";

  const std::string huge_extension = "a." + std::string(300, 'x');
  EXPECT_EQ(safe_download_name(huge_extension, kFallback).size(), 200U);
}

TEST(UsableDownloadNaming, KeepsWhatThePartialFilesCleaningCanSafelyGoBy) {
  const DownloadNaming neutral;
  struct Case {
    std::string partial_suffix;
    std::string fallback_name;
    DownloadNaming expected;
  };
  const Case cases[] = {
      {".kelmoqda", "fayl", {".kelmoqda", "fayl"}},
      {".qism.1", "hujjat.pdf", {".qism.1", "hujjat.pdf"}},
      // The clean-up goes by the suffix alone: one that would match files of every kind is not used.
      {"", "fayl", {neutral.partial_suffix, "fayl"}},
      {".", "fayl", {neutral.partial_suffix, "fayl"}},
      {"..", "fayl", {neutral.partial_suffix, "fayl"}},
      {"kelmoqda", "fayl", {neutral.partial_suffix, "fayl"}},
      {".kel/moqda", "fayl", {neutral.partial_suffix, "fayl"}},
      {".kel\nmoqda", "fayl", {neutral.partial_suffix, "fayl"}},
      {". kelmoqda", "fayl", {neutral.partial_suffix, "fayl"}},
      // The fallback is one safe name, as a suggestion would be made.
      {".kelmoqda", "", {".kelmoqda", neutral.fallback_name}},
      {".kelmoqda", "..", {".kelmoqda", neutral.fallback_name}},
      {".kelmoqda", "../papka/fayl", {".kelmoqda", "fayl"}},
  };
  for (const auto& c : cases) {
    const DownloadNaming usable = usable_download_naming({c.partial_suffix, c.fallback_name});
    EXPECT_EQ(usable.partial_suffix, c.expected.partial_suffix) << c.partial_suffix;
    EXPECT_EQ(usable.fallback_name, c.expected.fallback_name) << c.fallback_name;
  }
  // The framework's own are usable as they are.
  EXPECT_EQ(usable_download_naming(neutral).partial_suffix, neutral.partial_suffix);
  EXPECT_EQ(usable_download_naming(neutral).fallback_name, neutral.fallback_name);
}

TEST(NumberedName, PutsTheNumberBeforeTheExtension) {
  EXPECT_EQ(numbered_name("hisobot.pdf", 1), "hisobot (1).pdf");
  EXPECT_EQ(numbered_name("arxiv.tar.gz", 2), "arxiv.tar (2).gz");
  EXPECT_EQ(numbered_name("README", 3), "README (3)");
  EXPECT_EQ(numbered_name(".profile", 1), ".profile (1)");
}

TEST(FirstFreeName, SkipsEveryTakenName) {
  std::set<std::string> taken{"a.txt", "a (1).txt", "a (2).txt"};
  const auto is_taken = [&](const std::string& name) { return taken.count(name) != 0; };
  EXPECT_EQ(first_free_name("b.txt", is_taken), "b.txt");
  EXPECT_EQ(first_free_name("a.txt", is_taken), "a (3).txt");
  EXPECT_EQ(first_free_name("a.txt", [](const std::string&) { return true; }), std::nullopt);
}

}  // namespace
}  // namespace qv::framework
