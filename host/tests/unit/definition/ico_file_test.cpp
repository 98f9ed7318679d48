/*
 * Parses the icon file by hand and compares it with the RGBA array embedded for the window. The
 * fixture reads the file and its directory before each test; the tests then check the directory,
 * each bitmap's header and size, and finally the pixels of the first image. The byte readers use
 * checked access, so a truncated file raises an exception and fails the test, with no read past
 * the end.
 */
#include "definition/window_icon.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The icon group the Windows resource compiler builds from this file.
const std::string kIcoPath = QV_SOURCE_DIR "/host/icons/icon.ico";

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le16(const std::vector<std::uint8_t>& data, std::size_t at) {
  return static_cast<std::uint32_t>(data.at(at) | data.at(at + 1) << 8);
}

// Joins two little-endian halves, the low one first: bytes 28 00 00 00 give 40.
std::uint32_t le32(const std::vector<std::uint8_t>& data, std::size_t at) {
  return le16(data, at) | le16(data, at + 2) << 16;
}

struct DirectoryEntry {
  std::uint32_t size;  // pixels square; the byte 0 in the file means 256
  std::uint32_t planes;
  std::uint32_t bits_per_pixel;
  std::uint32_t data_size;
  std::uint32_t data_offset;
};

std::vector<DirectoryEntry> read_directory(const std::vector<std::uint8_t>& ico) {
  std::vector<DirectoryEntry> entries;
  const std::uint32_t count = le16(ico, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Entries of 16 bytes follow the 6-byte header, so entry 1 starts at byte 22.
    const std::size_t at = 6 + 16 * std::size_t{i};
    const std::uint32_t width = ico.at(at) == 0 ? 256 : ico.at(at);
    const std::uint32_t height = ico.at(at + 1) == 0 ? 256 : ico.at(at + 1);
    EXPECT_EQ(width, height) << "entry " << i << " is not square";
    // The values are in the field order of DirectoryEntry. Only the width is kept as the size,
    // which is why a differing height is reported above.
    entries.push_back({width, le16(ico, at + 4), le16(ico, at + 6), le32(ico, at + 8), le32(ico, at + 12)});
  }
  return entries;
}

class IcoFile : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on a parsed
  // directory.
  void SetUp() override {
    ico_ = read_file(kIcoPath);
    ASSERT_GE(ico_.size(), 6u) << "cannot read " << kIcoPath;
    ASSERT_EQ(le16(ico_, 0), 0u);
    ASSERT_EQ(le16(ico_, 2), 1u) << "not an icon file";
    entries_ = read_directory(ico_);
  }

  std::vector<std::uint8_t> ico_;
  std::vector<DirectoryEntry> entries_;
};

TEST_F(IcoFile, DirectoryListsSixTrueColourImagesInOrder) {
  // The order matters as well as the set: the pixel comparison below takes the first entry and
  // needs it to be 32 pixels.
  const std::vector<std::uint32_t> expected_sizes{32, 16, 24, 48, 64, 256};
  ASSERT_EQ(entries_.size(), expected_sizes.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    EXPECT_EQ(entries_[i].size, expected_sizes[i]);
    EXPECT_EQ(entries_[i].planes, 1u);
    EXPECT_EQ(entries_[i].bits_per_pixel, 32u);
  }
}

TEST_F(IcoFile, EachImageIsA32BitBitmapOfItsListedSize) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const DirectoryEntry& entry = entries_[i];
    SCOPED_TRACE(testing::Message() << "entry " << i << " (" << entry.size << " px)");
    // Widened to 64 bits so that a large offset plus size cannot wrap round and pass.
    ASSERT_LE(std::uint64_t{entry.data_offset} + entry.data_size, ico_.size()) << "data runs past the file";
    const std::size_t at = entry.data_offset;
    // The mask has one bit per pixel, with rows padded to four bytes: 16 pixels take 4 bytes, 48
    // take 8.
    const std::uint32_t mask_stride = (entry.size + 31) / 32 * 4;
    EXPECT_EQ(le32(ico_, at), 40u) << "BITMAPINFOHEADER";
    EXPECT_EQ(le32(ico_, at + 4), entry.size);
    EXPECT_EQ(le32(ico_, at + 8), entry.size * 2) << "height counts colour and mask";
    EXPECT_EQ(le16(ico_, at + 14), 32u);
    EXPECT_EQ(le32(ico_, at + 16), 0u) << "uncompressed";
    // Header, colour and mask together: 32 pixels give 40 + 4096 + 128 = 4264 bytes.
    EXPECT_EQ(entry.data_size, 40 + entry.size * entry.size * 4 + entry.size * mask_stride);
  }
}

TEST_F(IcoFile, ThirtyTwoPixelImageIsTheWindowIcon) {
  // Taskbar and window icon must not drift apart: the first image equals the embedded RGBA array.
  ASSERT_FALSE(entries_.empty());
  const DirectoryEntry& entry = entries_.front();
  ASSERT_EQ(entry.size, 32u);
  const std::size_t pixels = entry.data_offset + 40;
  const std::size_t mask = pixels + 32 * 32 * 4;
  int mismatches = 0;
  for (std::size_t y = 0; y < 32; ++y) {
    const std::size_t stored_row = 31 - y;  // bitmap rows run bottom-up
    for (std::size_t x = 0; x < 32; ++x) {
      // The file stores blue first and the array red first, so bytes 0 and 2 are compared
      // crosswise below.
      const std::size_t bgra = pixels + (stored_row * 32 + x) * 4;
      const std::size_t rgba = (y * 32 + x) * 4;
      const auto& expected = qv::definition::kDefaultWindowIconRgba;
      const bool same = ico_.at(bgra) == expected[rgba + 2] && ico_.at(bgra + 1) == expected[rgba + 1] &&
                        ico_.at(bgra + 2) == expected[rgba] && ico_.at(bgra + 3) == expected[rgba + 3];
      // The AND mask marks exactly the fully transparent pixels.
      const bool masked = (ico_.at(mask + stored_row * 4 + x / 8) >> (7 - x % 8) & 1) != 0;
      // Mask rows are 4 bytes here, with the leftmost pixel in the highest bit: x = 10 is bit 5 of
      // byte 1.
      if (!same || masked != (expected[rgba + 3] == 0)) {
        ++mismatches;
        ADD_FAILURE_AT(__FILE__, __LINE__) << "pixel " << x << "," << y << " differs";
        // Stops after five differing pixels, since a wholly different image would otherwise report
        // up to 1024.
        if (mismatches >= 5) return;
      }
    }
  }
}

}  // namespace
