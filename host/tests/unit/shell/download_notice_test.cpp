#include "shell/download_notice.hpp"

#include <gtest/gtest.h>

#include "desktop/open_external.hpp"

namespace qv::shell {
namespace {

TEST(DownloadNotice, AFinishedFileOffersToOpenItOrShowItsFolder) {
  const bool posix = desktop::native_path_style() == desktop::PathStyle::posix;
  const std::string folder = posix ? "/home/o'quvchi/Yuklamalar" : "C:\\Users\\o'quvchi\\Downloads";
  const std::string path = folder + (posix ? "/bilet 7.pdf" : "\\bilet 7.pdf");
  const framework::DownloadEnd end{.succeeded = true, .path = path, .file_name = "bilet 7.pdf", .error = ""};

  const desktop::Notice notice = download_notice(end);
  EXPECT_EQ(notice.summary, "Yuklab olindi");
  EXPECT_EQ(notice.body, "bilet 7.pdf — " + folder);
  ASSERT_EQ(notice.actions.size(), 2U);
  EXPECT_EQ(notice.actions[0].id, kOpenFileAction);
  EXPECT_EQ(notice.actions[0].label, "Ochish");
  EXPECT_EQ(notice.actions[1].id, kShowInFolderAction);
  EXPECT_EQ(notice.actions[1].label, "Jildda ko'rsatish");
  EXPECT_EQ(download_line(end), "Yuklab olindi: " + path);
}

TEST(DownloadNotice, AFailedDownloadSaysWhyAndOffersNothing) {
  struct Case {
    framework::DownloadEnd end;
    std::string body;
  };
  const Case cases[] = {
      {{.succeeded = false, .path = "/h/a.zip", .file_name = "a.zip", .error = "Connection reset"},
       "a.zip: Connection reset"},
      {{.succeeded = false, .path = "", .file_name = "", .error = "every name for the file is taken"},
       "every name for the file is taken"},
      {{.succeeded = false, .path = "/h/b.zip", .file_name = "b.zip", .error = ""}, "b.zip: noma'lum xato"},
  };
  for (const auto& c : cases) {
    const desktop::Notice notice = download_notice(c.end);
    EXPECT_EQ(notice.summary, "Yuklab olinmadi");
    EXPECT_EQ(notice.body, c.body);
    EXPECT_TRUE(notice.actions.empty());
    EXPECT_EQ(download_line(c.end), "Yuklab olinmadi: " + c.body);
  }
}

}  // namespace
}  // namespace qv::shell
