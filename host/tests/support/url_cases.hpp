#pragma once
// Cases in the published URL test-data format, and running them against our parser.
// Two shapes exist: URL cases (input, base, failure or the expected components) and host cases
// (input, output or null), told apart by their keys.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace qv::url::cases {

struct UrlCase {
  std::string input;
  std::optional<std::string> base;
  bool failure = false;
  // Expected accessor values by name ("href", "protocol", ..., "origin" when given).
  std::vector<std::pair<std::string, std::string>> expected;
};

struct HostCase {
  std::string input;
  std::optional<std::string> output;  // nullopt: the host must be rejected
};

struct CaseFile {
  std::vector<UrlCase> url_cases;
  std::vector<HostCase> host_cases;
};

// Reads a JSON array of cases; strings in it (comments) are skipped.
[[nodiscard]] tl::expected<CaseFile, std::string> load_case_file(const std::string& path);

// Each returns what went wrong, empty when the case passed. Besides the expected values this
// checks the parsed URL's invariants and that parsing its href gives the same href.
[[nodiscard]] std::vector<std::string> run_case(const UrlCase& test);
[[nodiscard]] std::vector<std::string> run_case(const HostCase& test);

// One line naming the case: input and base, escaped so control characters are visible.
[[nodiscard]] std::string describe_case(const UrlCase& test);
[[nodiscard]] std::string describe_case(const HostCase& test);

}  // namespace qv::url::cases
