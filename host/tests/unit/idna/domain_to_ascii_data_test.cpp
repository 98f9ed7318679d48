// The published host-to-ASCII cases, read in place.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "url/idna.hpp"

namespace qv::url {
namespace {

// A file that cannot be opened records a failure and yields an empty array, which the caller's
// check for emptiness then stops on. Text that is not valid JSON makes parse throw, which ends the
// test as a failure too.
nlohmann::json load_cases() {
  const std::string path = std::string(QV_TESTDATA_DIR) + "/toascii-subset.json";
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot open " << path;
    return nlohmann::json::array();
  }
  return nlohmann::json::parse(file);
}

// An empty list would let the loop pass without checking anything, hence the fatal checks first.
TEST(DomainToAsciiData, PublishedCases) {
  const nlohmann::json cases = load_cases();
  ASSERT_TRUE(cases.is_array());
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const std::string input = c.at("input").get<std::string>();
    const auto result = domain_to_ascii(input);
    // A null output marks an input that must be refused, as opposed to one with an expected ASCII
    // form.
    if (c.at("output").is_null()) {
      EXPECT_FALSE(result.has_value()) << "input '" << input << "' gave '" << *result << "'";
    } else {
      const std::string expected = c.at("output").get<std::string>();
      EXPECT_EQ(result.value_or("<failure: " + result.error() + ">"), expected) << "input '" << input << "'";
    }
  }
}

}  // namespace
}  // namespace qv::url
