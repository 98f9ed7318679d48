/*
 * Checks which page origins may_notify accepts for a service domain. Each address is parsed by
 * url::parse first, and the parsed origin goes to may_notify with the bare domain. The expected
 * answers turn on scheme and host, not on port.
 */
#include "shell/notification_policy.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv::shell {
namespace {

struct Case {
  std::string origin;
  bool allowed;
};

TEST(MayNotify, OnlyTheServiceOverHttpOrHttps) {
  const Case cases[] = {
      {"https://qorvelan.uz", true},
      {"http://qorvelan.uz", true},
      {"https://www.qorvelan.uz", true},
      {"https://qorvelan.uz:8443", true},
      {"https://QORVELAN.UZ", true},                // hosts are compared as parsed (lower case)
      {"https://evilqorvelan.uz", false},           // not on a label boundary
      {"https://qorvelan.uz.example.com", false},
      {"https://example.com", false},
      {"ftp://qorvelan.uz", false},
      {"ws://qorvelan.uz", false},
      {"qorvelan://localhost", false},               // the program's own files are no service page
      {"file:///home/qorvelan.uz", false},
      {"data:text/html,qorvelan.uz", false},
  };
  for (const auto& c : cases) {
    auto origin = url::parse(c.origin);
    // Ends the test on a row that does not parse, since the next line dereferences the result.
    ASSERT_TRUE(origin.has_value()) << c.origin;
    EXPECT_EQ(may_notify(*origin, "qorvelan.uz"), c.allowed) << c.origin;
  }
}

TEST(MayNotify, NoDomainAllowsNoOne) {
  auto origin = url::parse("https://qorvelan.uz");
  ASSERT_TRUE(origin.has_value());
  // An empty string is a suffix of every host, so a plain suffix match would accept this origin.
  EXPECT_FALSE(may_notify(*origin, ""));
}

}  // namespace
}  // namespace qv::shell
