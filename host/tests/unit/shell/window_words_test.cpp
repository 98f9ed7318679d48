// The program's windows speak the learner's language throughout: no word is left to the framework's
// English, and the framework takes the download names as they are given.

#include "shell/window_words.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/rules/download_names.hpp"

namespace qv::shell {
namespace {

// Lists the words in a fixed order, so the same index means the same word in two lists. A word
// added to WindowWords must be added here too, or the test below does not look at it.
std::vector<std::string> every_word(const framework::WindowWords& words) {
  return {words.find_bar.placeholder,
          words.find_bar.not_found,
          words.find_bar.previous,
          words.find_bar.next,
          words.find_bar.close,
          words.download_bar.cancel,
          words.browser_failure.title,
          words.browser_failure.instruction,
          words.browser_failure.reason_label,
          words.browser_failure.try_again,
          words.browser_failure.close};
}

TEST(WindowWords, EveryWordIsTheProgramsOwn) {
  const auto given = every_word(window_words());
  // A default-constructed WindowWords holds the framework's own texts.
  const auto framework_defaults = every_word(framework::WindowWords{});
  ASSERT_EQ(given.size(), framework_defaults.size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    EXPECT_FALSE(given[i].empty()) << "word " << i;
    EXPECT_NE(given[i], framework_defaults[i]) << "word " << i << " is the framework's default";
  }
}

TEST(WindowWords, TheDownloadNamesAreUsedAsGiven) {
  const framework::DownloadNaming given = download_naming();
  // Passes the names through the framework's own check; getting both back unchanged shows that
  // neither was replaced.
  const framework::DownloadNaming used = framework::usable_download_naming(given);
  EXPECT_EQ(used.partial_suffix, given.partial_suffix);
  EXPECT_EQ(used.fallback_name, given.fallback_name);
  // Without these two checks, names equal to the framework's defaults would pass the comparison
  // above as well.
  EXPECT_NE(given.partial_suffix, framework::DownloadNaming{}.partial_suffix);
  EXPECT_NE(given.fallback_name, framework::DownloadNaming{}.fallback_name);
}

}  // namespace
}  // namespace qv::shell
