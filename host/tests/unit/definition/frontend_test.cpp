/*
 * Checks the front-end files embedded in the host against each other: the document's references
 * must resolve in the file table, and the loader script must name the service address of this
 * build. Each test makes its own application context and looks files up by path. Hashed names are
 * matched by form, so a rebuilt front end passes without edits here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "definition/application_context.hpp"

namespace {

std::string text_of(const qv::definition::EmbeddedFile& file) {
  return std::string(file.content.begin(), file.content.end());
}

TEST(FrontEnd, FiveFilesTheDocumentRefersTo) {
  const auto context = qv::definition::make_application_context();
  ASSERT_TRUE(context) << context.error();
  const auto files = context->frontend.files;
  ASSERT_EQ(files.size(), 5u);
  // Sorted by path; equal neighbours would pass this check, so it does not rule out duplicates.
  EXPECT_TRUE(std::is_sorted(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; }));
  const auto document = std::find_if(files.begin(), files.end(), [](const auto& f) { return f.path == "/index.html"; });
  ASSERT_NE(document, files.end());
  const std::string html = text_of(*document);

  // Every path the document names is in the table, and the hashed names have their form.
  const std::regex reference(R"((?:src|href)="(/[^"]*)\")");
  int references = 0;
  // Capture group 1 is the path without quotes. Only values starting with a slash match, so
  // relative references and full URLs are not counted.
  for (auto it = std::sregex_iterator(html.begin(), html.end(), reference); it != std::sregex_iterator(); ++it) {
    const std::string path = (*it)[1];
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&path](const auto& f) { return f.path == path; })) << path;
    ++references;
  }
  // Guards the loop above, which would pass without checking anything if the pattern matched
  // nothing.
  EXPECT_EQ(references, 3);
  EXPECT_TRUE(std::regex_search(html, std::regex(R"(src="/assets/index-[A-Za-z0-9_-]{8}\.js")")));
  EXPECT_TRUE(std::regex_search(html, std::regex(R"(href="/assets/index-[A-Za-z0-9_-]{8}\.css")")));
  EXPECT_TRUE(std::all_of(files.begin(), files.end(), [](const auto& f) { return !f.content.empty(); }));
}

TEST(FrontEnd, OneScriptDigestInHashSourceForm) {
  const auto context = qv::definition::make_application_context();
  ASSERT_TRUE(context) << context.error();
  ASSERT_EQ(context->frontend.script_digests.size(), 1u);
  // A SHA-256 digest has 32 bytes, which Base64 writes as 43 characters and one padding sign; the
  // single quotes belong to the hash source.
  EXPECT_TRUE(std::regex_match(context->frontend.script_digests.front(), std::regex(R"('sha256-[A-Za-z0-9+/]{43}=')")))
      << context->frontend.script_digests.front();
}

TEST(FrontEnd, LoaderScriptForwardsToThisBuildsService) {
  const auto context = qv::definition::make_application_context();
  ASSERT_TRUE(context) << context.error();
  const auto files = context->frontend.files;
  const auto script = std::find_if(files.begin(), files.end(), [](const auto& f) { return f.path.ends_with(".js"); });
  ASSERT_NE(script, files.end());
  // The match is on exact text, so other spacing or quotes in the emitted script fail even when
  // the address is right.
  EXPECT_NE(text_of(*script).find(std::string("const SERVICE_HOME_URL = \"") + QV_SERVICE_URL + "\";"),
            std::string::npos);
}

}  // namespace
