/*
 * Checks the Z85 codec, the constant-time text comparison, the random source and the call key
 * whose text has to decode as Z85. The codec is tried on fixed vectors first, then on seeded
 * random inputs sent through encode and back, then on input that has no valid encoding or
 * decoding. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/constant_time.hpp"
#include "base/random.hpp"
#include "base/z85.hpp"
#include "framework/commands/dispatch.hpp"

namespace {

using qv::base::z85_decode;
using qv::base::z85_encode;

TEST(Z85, PublishedTestVector) {
  // The published Z85 test vector (ZeroMQ RFC 32): eight bytes, "HelloWorld".
  const std::vector<std::uint8_t> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  const auto text = z85_encode(bytes);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "HelloWorld");
  const auto back = z85_decode("HelloWorld");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, bytes);
}

TEST(Z85, GroupExtremes) {
  // Z85 reads four bytes as one big-endian 32-bit number and writes it as five base-85 digits, so
  // a zero group becomes the digit '0' five times.
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{0, 0, 0, 0}).value(), "00000");
  // 0xFFFFFFFF is the largest group; "%nSc0" is its encoding, and one step above overflows 32 bits.
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}).value(), "%nSc0");
  EXPECT_FALSE(z85_decode("%nSc1"));
  // '#' is the highest digit, 84, so five of them make 85^5 - 1 = 4437053124, which is above the
  // 32-bit limit of 4294967295.
  EXPECT_FALSE(z85_decode("#####"));
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{}).value(), "");
}

TEST(Z85, RoundTripsRandomInputsOfEveryWholeLength) {
  // The fixed seed gives the same inputs on each run, so a failing round can be repeated.
  std::mt19937 generator(20250101);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t length = 0; length <= 64; length += 4) {
    for (int round = 0; round < 20; ++round) {
      std::vector<std::uint8_t> bytes(length);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(generator));
      const auto text = z85_encode(bytes);
      ASSERT_TRUE(text);
      // Four bytes become five characters: 0 bytes give 0 and 64 bytes give 80.
      ASSERT_EQ(text->size(), length / 4 * 5);
      const auto back = z85_decode(*text);
      ASSERT_TRUE(back) << *text;
      EXPECT_EQ(*back, bytes);
    }
  }
}

TEST(Z85, RejectsWhatItCannotRepresent) {
  EXPECT_FALSE(z85_encode(std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(z85_decode("Hello"  "Worl"));     // length not a multiple of 5
  EXPECT_FALSE(z85_decode("Hello World"));      // length 11
  EXPECT_FALSE(z85_decode("Hell\"World"));      // '"' is outside the alphabet
  // The explicit length keeps the NUL in the string. The text then has a valid length of 5, and
  // only the alphabet check can refuse it.
  EXPECT_FALSE(z85_decode(std::string("Hell\0", 5)));
  EXPECT_FALSE(z85_decode("Hell~"));
}

TEST(ConstantTimeEqual, EqualOnlyForIdenticalText) {
  const std::string key = "rP0J5m+eC6*I3wDx<9q!";
  EXPECT_TRUE(qv::base::constant_time_equal(key, key));
  EXPECT_TRUE(qv::base::constant_time_equal(std::string(key), key));
  EXPECT_TRUE(qv::base::constant_time_equal("", ""));
  EXPECT_FALSE(qv::base::constant_time_equal("", key));
  EXPECT_FALSE(qv::base::constant_time_equal(key, ""));
  EXPECT_FALSE(qv::base::constant_time_equal(key.substr(0, 19), key));   // a prefix
  EXPECT_FALSE(qv::base::constant_time_equal(key + "x", key));           // longer, same start
  for (std::size_t i = 0; i < key.size(); ++i) {
    std::string other = key;
    // The flip keeps the length at 20, so a difference can be found only by comparing the bytes
    // themselves.
    other[i] = static_cast<char>(other[i] ^ 0x01);  // one bit, at every position
    EXPECT_FALSE(qv::base::constant_time_equal(other, key)) << i;
  }
  // A longer text whose extra bytes are NUL still differs.
  EXPECT_FALSE(qv::base::constant_time_equal(std::string("ab\0", 3), "ab"));
}

TEST(RandomSource, FillsEveryByteAndDoesNotRepeat) {
  std::array<std::uint8_t, 64> first{};
  std::array<std::uint8_t, 64> second{};
  ASSERT_TRUE(qv::base::fill_random(first));
  ASSERT_TRUE(qv::base::fill_random(second));
  EXPECT_NE(first, second);
  // 64 zero bytes from a working source has probability 2^-512; an unfilled buffer gives it always.
  EXPECT_NE(first, (std::array<std::uint8_t, 64>{}));
  std::vector<std::uint8_t> large(100000);
  ASSERT_TRUE(qv::base::fill_random(large));
  std::set<std::uint8_t> seen(large.begin(), large.end());
  // Each value is expected about 390 times in 100000 bytes, so a missing one is practically
  // impossible. A fill that stopped after 256 bytes would show only about 162 distinct values.
  EXPECT_EQ(seen.size(), 256u);
}

TEST(CallKey, TwentyZ85CharactersOfSixteenFreshBytes) {
  std::set<std::string> keys;
  for (int i = 0; i < 50; ++i) {
    const auto key = qv::framework::make_call_key();
    ASSERT_TRUE(key) << key.error();
    ASSERT_EQ(key->size(), 20u);
    const auto bytes = z85_decode(*key);
    ASSERT_TRUE(bytes) << *key;
    EXPECT_EQ(bytes->size(), 16u);
    keys.insert(*key);
  }
  // A set stores equal keys once, so 50 entries after 50 insertions mean that no key was repeated.
  EXPECT_EQ(keys.size(), 50u);
}

}  // namespace
