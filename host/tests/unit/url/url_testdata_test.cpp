// The published URL test data, read in place, plus our own cases in the same format.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "url/tools/url_cases.hpp"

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

TEST(UrlTestData, PublishedHostCasesPass) {
  const CaseFile file = load(QV_TESTDATA_DIR "/toascii-subset.json");
  ASSERT_FALSE(file.host_cases.empty());
  EXPECT_TRUE(file.url_cases.empty());
  expect_all_pass(file.host_cases);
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
