#include "shell/download_notice.hpp"

#include <gtest/gtest.h>

#include "desktop/open_external.hpp"

namespace qv::shell {
namespace {

using Outcome = framework::DownloadEnd::Outcome;

TEST(DownloadNotice, AFinishedFileOffersToOpenItOrShowItsFolder) {
  const bool posix = desktop::native_path_style() == desktop::PathStyle::posix;
  const std::string folder = posix ? "/home/o'quvchi/Yuklamalar" : "C:\\Users\\o'quvchi\\Downloads";
  const std::string path = folder + (posix ? "/bilet 7.pdf" : "\\bilet 7.pdf");
  const framework::DownloadEnd end{.outcome = Outcome::complete, .path = path, .file_name = "bilet 7.pdf", .error = ""};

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
      {{.outcome = Outcome::failed, .path = "/h/a.zip", .file_name = "a.zip", .error = "Connection reset"},
       "a.zip: Connection reset"},
      {{.outcome = Outcome::failed, .path = "", .file_name = "", .error = "every name for the file is taken"},
       "every name for the file is taken"},
      {{.outcome = Outcome::failed, .path = "/h/b.zip", .file_name = "b.zip", .error = ""}, "b.zip: noma'lum xato"},
  };
  for (const auto& c : cases) {
    const desktop::Notice notice = download_notice(c.end);
    EXPECT_EQ(notice.summary, "Yuklab olinmadi");
    EXPECT_EQ(notice.body, c.body);
    EXPECT_TRUE(notice.actions.empty());
    EXPECT_EQ(download_line(c.end), "Yuklab olinmadi: " + c.body);
  }
}

TEST(DownloadNotice, ACancelledDownloadSaysSo) {
  const framework::DownloadEnd end{.outcome = Outcome::cancelled, .path = "/h/katta.bin", .file_name = "katta.bin", .error = ""};
  const desktop::Notice notice = download_notice(end);
  EXPECT_EQ(notice.summary, "Yuklab olish bekor qilindi");
  EXPECT_EQ(notice.body, "katta.bin");
  EXPECT_TRUE(notice.actions.empty());
  EXPECT_EQ(download_line(end), "Yuklab olish bekor qilindi: katta.bin");
}

TEST(DownloadNotice, AFileLeftUnderItsTemporaryNameSaysWhereItIs) {
  const framework::DownloadEnd end{.outcome = Outcome::unnamed,
                                   .path = "/h/Yuklamalar/bilet.pdf.yuklanmoqda",
                                   .file_name = "bilet.pdf",
                                   .error = "Input/output error (os error 5)"};
  const desktop::Notice notice = download_notice(end);
  EXPECT_EQ(notice.summary, "Yuklab olindi");
  EXPECT_EQ(notice.body,
            "bilet.pdf vaqtinchalik nomida qoldi: /h/Yuklamalar/bilet.pdf.yuklanmoqda (Input/output error (os error 5))");
  ASSERT_EQ(notice.actions.size(), 1U);
  EXPECT_EQ(notice.actions[0].id, kShowInFolderAction);
  EXPECT_EQ(download_line(end),
            "Yuklab olindi, vaqtinchalik nomida qoldi: /h/Yuklamalar/bilet.pdf.yuklanmoqda "
            "(Input/output error (os error 5))");
}

}  // namespace
}  // namespace qv::shell
