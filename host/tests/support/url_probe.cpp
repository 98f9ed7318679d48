// url_probe FILE.json: runs every case of a URL test-data file (URL or host shape) through the
// parser, prints each failure, and ends with "N passed, M failed".

#include <cstdio>
#include <string>
#include <vector>

#include "support/url_cases.hpp"

namespace {

template <typename Case>
void run_all(const std::vector<Case>& tests, int& passed, int& failed) {
  for (const Case& test : tests) {
    const std::vector<std::string> problems = qv::url::cases::run_case(test);
    if (problems.empty()) {
      ++passed;
      continue;
    }
    ++failed;
    std::printf("FAIL %s\n", qv::url::cases::describe_case(test).c_str());
    for (const std::string& problem : problems) std::printf("  %s\n", problem.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: url_probe FILE.json\n");
    return 2;
  }
  auto file = qv::url::cases::load_case_file(argv[1]);
  if (!file) {
    std::fprintf(stderr, "url_probe: %s\n", file.error().c_str());
    return 2;
  }
  int passed = 0;
  int failed = 0;
  run_all(file->url_cases, passed, failed);
  run_all(file->host_cases, passed, failed);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
