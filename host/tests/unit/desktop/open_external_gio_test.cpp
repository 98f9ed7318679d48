// open_external on Linux: a named program gets the address as one argument (no shell reads it), and
// failures carry GIO's text with the errno behind it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "desktop/open_external.hpp"

namespace qv::desktop {
namespace {

namespace fs = std::filesystem;

class OpenExternalGio : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("qv-open-external-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    record_ = folder_ / "record";
    recorder_ = folder_ / "recorder.sh";
    // The record is written beside its place and renamed into it: once it exists, it is complete.
    std::ofstream(recorder_) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record_.string() << ".part'\n"
                             << "mv '" << record_.string() << ".part' '" << record_.string() << "'\n";
    fs::permissions(recorder_, fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The recorder starts after open_external has returned: waits for its whole record.
  std::string recorded() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(record_) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::stringstream text;
    text << std::ifstream(record_).rdbuf();
    return text.str();
  }

  fs::path folder_;
  fs::path record_;
  fs::path recorder_;
};

TEST_F(OpenExternalGio, NamedProgramGetsTheAddressAsOneArgument) {
  const std::string address = "https://example.com/a?x=1;touch${IFS}/tmp/qv-pwned&y=$(id)`id`'\" #f";
  auto opened = open_external(address, recorder_.string());
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(recorded(), "1|" + address);
}

TEST_F(OpenExternalGio, MissingProgramFailsWithTheErrnoText) {
  auto opened = open_external("https://example.com/", (folder_ / "no-such-program").string());
  ASSERT_FALSE(opened.has_value());
  EXPECT_TRUE(opened.error().ends_with(" (os error 2)")) << opened.error();
  EXPECT_FALSE(opened.error().starts_with(" (os error")) << "the system's message comes first";
}

TEST_F(OpenExternalGio, SchemeWithoutHandlerFails) {
  auto opened = open_external("qorvelan-no-handler-scheme:x", std::nullopt);
  ASSERT_FALSE(opened.has_value());
  EXPECT_FALSE(opened.error().empty());
}

}  // namespace
}  // namespace qv::desktop
