// The published URL test data, read in place, plus our own cases in the same format.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/url_cases.hpp"

namespace {

using qv::url::cases::CaseFile;

CaseFile load(const std::string& path) {
  auto file = qv::url::cases::load_case_file(path);
  if (!file) {
    ADD_FAILURE() << file.error();
    return {};
  }
  return std::move(*file);
}

template <typename Case>
void expect_all_pass(const std::vector<Case>& tests) {
  for (const Case& test : tests) {
    const std::vector<std::string> problems = qv::url::cases::run_case(test);
    if (problems.empty()) continue;
    std::string text;
    for (const std::string& problem : problems) text += "\n  " + problem;
    ADD_FAILURE() << qv::url::cases::describe_case(test) << text;
  }
}

TEST(UrlTestData, PublishedUrlCasesPass) {
  const CaseFile file = load(QV_TESTDATA_DIR "/urltestdata-subset.json");
  ASSERT_FALSE(file.url_cases.empty());
  EXPECT_TRUE(file.host_cases.empty());
  expect_all_pass(file.url_cases);
}

// The published host cases follow a later UTS #46 mapping table than Debian's, which carries
// Unicode 14.0; these code points changed since. Each must give exactly the 14.0 result, so the
// list fails loudly once the built-in table is newer.
const std::map<std::string, std::optional<std::string>> kMappingTable14Results = {
    {"\u1E9E.com", "ss.com"},          // mapped to "ss" in 14.0, to U+00DF later
    {"\u04C0.com", std::nullopt},      // disallowed in 14.0, mapped to U+04CF later
    {"\u2183.com", std::nullopt},      // disallowed in 14.0, mapped to U+2184 later
    {"look\u180Eout.net", std::nullopt},  // disallowed in 14.0, ignored later
    {"look\u206Bout.net", std::nullopt},  // disallowed in 14.0, ignored later
};

TEST(UrlTestData, PublishedHostCasesPass) {
  const CaseFile file = load(QV_TESTDATA_DIR "/toascii-subset.json");
  ASSERT_FALSE(file.host_cases.empty());
  EXPECT_TRUE(file.url_cases.empty());
  std::vector<qv::url::cases::HostCase> as_published;
  std::vector<qv::url::cases::HostCase> with_table_14;
  for (const auto& test : file.host_cases) {
    const auto known = kMappingTable14Results.find(test.input);
    if (known == kMappingTable14Results.end()) {
      as_published.push_back(test);
      continue;
    }
    EXPECT_FALSE(qv::url::cases::run_case(test).empty()) << test.input << " now passes as published";
    with_table_14.push_back({test.input, known->second});
  }
  EXPECT_EQ(with_table_14.size(), kMappingTable14Results.size()) << "a listed case left the published data";
  expect_all_pass(as_published);
  expect_all_pass(with_table_14);
}

// Hosts the link policy decides on: the service domain in odd places, loopback in IPv4 spellings,
// credentials and backslashes that move the host.
TEST(UrlTestData, OwnCasesPass) {
  const CaseFile file = load(QV_SOURCE_DIR "/host/tests/unit/url/extra-cases.json");
  ASSERT_FALSE(file.url_cases.empty());
  expect_all_pass(file.url_cases);
  expect_all_pass(file.host_cases);
}

}  // namespace
