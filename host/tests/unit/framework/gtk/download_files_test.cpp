// Download files on disk: what a program that ended early left is cleaned, what another copy is still
// writing and what was kept for the learner stay, and a complete file never replaces another.

#include "framework/gtk/gtk_download_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace qv::framework::gtk {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder. The process id in its name keeps test programs that run at the
// same time apart, and the list of kept files lies in a subfolder so that it does not show up
// among the downloads.
class DownloadFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("qv-download-files-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left, since leftovers would
    // upset the exact comparisons of names.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "profile");
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string write(const std::string& name, const std::string& text = "bayt") {
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the path is returned.
    std::ofstream(folder_ / name) << text;
    return (folder_ / name).string();
  }
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      // Skips the "profile" folder, and the listing does not descend into it.
      if (entry.is_regular_file()) found.insert(entry.path().filename().string());
    }
    return found;
  }
  // Each call makes a new object for the same path, so an entry added through one is seen by the
  // next only because it was stored there.
  KeptFiles kept() const { return KeptFiles((folder_ / "profile" / "kept-downloads").string()); }

  fs::path folder_;
};

TEST_F(DownloadFiles, CleaningTakesOnlyWhatNobodyWritesOrKeeps) {
  // The engine writes beside the partial file, which it keeps empty until the download completes.
  const PartialFileHold writing(write("arriving.pdf.partial", ""));
  write("arriving.pdf.partial.wkdownload");
  write("left-over.zip.partial", "");
  write("left-over.zip.partial.wkdownload");
  // The engine's file with no partial file beside it must go as well.
  write("orphan.bin.partial.wkdownload");
  // No writer holds this file; only its entry in the kept list protects it from cleaning.
  kept().add(write("unnamed.txt.partial", "whole"));
  write("hisobot.pdf");
  write("bilet.pdf.downloading");  // another suffix than the one given (the framework's default)
  write(".partial");               // only the suffix: not one of ours
  const std::set<std::string> stay{"arriving.pdf.partial", "arriving.pdf.partial.wkdownload", "unnamed.txt.partial",
                                   "hisobot.pdf", "bilet.pdf.downloading", ".partial"};
  clean_left_overs(folder_.string(), "", kept());
  // Nine files were written and six are to stay. The three others, the left-over pair and the
  // orphan, must still be there after this first call.
  EXPECT_EQ(names().size(), stay.size() + 3) << "an empty suffix names no file";
  clean_left_overs(folder_.string(), ".partial", kept());
  EXPECT_EQ(names(), stay);
}

TEST_F(DownloadFiles, ALeftOverNeverTakesAName) {
  const std::string left = write("bilet.pdf.partial", "");
  write("bilet.pdf.partial.wkdownload");
  // Only the partial file is named, but the engine's file beside it has to go too, as the empty
  // listing shows.
  EXPECT_TRUE(remove_left_over(left, kept()));
  EXPECT_EQ(names(), std::set<std::string>{});
  // The result tells whether the name is free, not whether something was deleted.
  EXPECT_TRUE(remove_left_over(left, kept())) << "a missing file leaves its name free";

  const std::string held = write("bilet (1).pdf.partial");
  {
    const PartialFileHold writing(held);
    // While the hold exists the answer is false and the file stays, so the caller has to choose
    // another name.
    EXPECT_FALSE(remove_left_over(held, kept()));
    EXPECT_TRUE(fs::exists(held));
  }
  EXPECT_TRUE(remove_left_over(held, kept())) << "released when its writer ends";
}

TEST_F(DownloadFiles, KeptFilesAreForgottenOnceGone) {
  const std::string unnamed = write("unnamed.txt.partial");
  kept().add(unnamed);
  // The first pass runs while the file exists and must keep the entry; only the pass after the
  // removal may drop it.
  kept().forget_missing();
  EXPECT_TRUE(kept().contains(unnamed));
  fs::remove(unnamed);
  kept().forget_missing();
  EXPECT_FALSE(kept().contains(unnamed));
}

TEST_F(DownloadFiles, ACompleteFileReplacesNothing) {
  write("bilet.pdf", "someone else's");
  const std::string partial = write("bilet.pdf.partial", "ours");
  // The callback tells which names are taken. "bilet.pdf" is, so the number goes before the
  // extension and "bilet (1).pdf" is tried.
  const auto placed = move_into_place(partial, folder_.string(), "bilet.pdf",
                                      [&](const std::string& name) { return fs::exists(folder_ / name); });
  ASSERT_TRUE(placed.has_value()) << placed.error();
  EXPECT_EQ(*placed, (folder_ / "bilet (1).pdf").string());
  std::string text;
  // Reading with >> stops at the first space, so the untouched text "someone else's" yields
  // "someone"; a replaced file would yield "ours".
  std::ifstream(folder_ / "bilet.pdf") >> text;
  EXPECT_EQ(text, "someone");
  // The partial name is gone as well, so the data was moved and not copied.
  EXPECT_EQ(names(), (std::set<std::string>{"bilet.pdf", "bilet (1).pdf"}));
}

TEST_F(DownloadFiles, AFailedMoveSaysWhyAndLeavesTheData) {
  const std::string partial = write("bilet.pdf.partial", "ours");
  // The callback reports every name as free, so the failure can come only from the move into a
  // folder that does not exist.
  const auto placed = move_into_place(partial, (folder_ / "no-such-folder").string(), "bilet.pdf",
                                      [](const std::string&) { return false; });
  ASSERT_FALSE(placed.has_value());
  // Error 2 is ENOENT, "no such file or directory"; the system's number must survive at the end of
  // the message.
  EXPECT_TRUE(placed.error().ends_with("(os error 2)")) << placed.error();
  EXPECT_TRUE(fs::exists(partial));
}

}  // namespace
}  // namespace qv::framework::gtk
