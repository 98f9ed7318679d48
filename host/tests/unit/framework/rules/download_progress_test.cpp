#include "framework/rules/download_progress.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qv::framework {
namespace {

TEST(DownloadProgress, SizesInReadableUnitsWithADecimalComma) {
  struct Case {
    std::uint64_t bytes;
    std::string text;
  };
  constexpr std::uint64_t kb = 1024;
  constexpr std::uint64_t mb = kb * 1024;
  const Case cases[] = {
      {0, "0 B"},
      {850, "850 B"},
      {1023, "1023 B"},
      {kb, "1,0 KB"},
      {1280, "1,3 KB"},       // 1,25 rounds up
      {10 * kb - 1, "10 KB"},  // 9,999 shows as 10, not 10,0
      {34 * mb + 300 * kb, "34 MB"},
      {mb - 1, "1,0 MB"},      // rounds into the next unit
      {1536 * mb, "1,5 GB"},
      {5 * kb * mb * 1024, "5,0 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
}

TEST(DownloadProgress, ReceivedOfTotalWhereTheTotalIsKnown) {
  EXPECT_EQ(download_progress_text(1258291, 3565158), "1,2 MB / 3,4 MB");
  EXPECT_EQ(download_progress_text(1258291, std::nullopt), "1,2 MB");
  EXPECT_EQ(download_progress_text(512, 0), "512 B");  // a server that said nothing useful
  EXPECT_EQ(download_fraction(1, 4), 0.25);
  EXPECT_EQ(download_fraction(5, 4), 1.0);  // more than announced never overflows the bar
  EXPECT_EQ(download_fraction(5, std::nullopt), std::nullopt);
  EXPECT_EQ(download_fraction(5, 0), std::nullopt);
}

}  // namespace
}  // namespace qv::framework
