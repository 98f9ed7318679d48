/*
 * Checks how a request path is matched to an embedded file and which origin the response allows.
 * Most lookups run against a small table defined here, through a helper that flattens the result
 * to strings; one test instead builds the real application context and serves its front end. The
 * origin rules take a function that tells where the platform serves a custom scheme, and the tests
 * pass either of two such functions.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "definition/application_context.hpp"
#include "desktop/content_scheme.hpp"

namespace {

using qv::definition::EmbeddedFile;

// A small table with the shapes that matter: a document, nested documents, assets, and a name that
// only matches with ".html" added.
constexpr std::array<std::uint8_t, 3> kIndex{'d', 'o', 'c'};
constexpr std::array<std::uint8_t, 3> kCss{'c', 's', 's'};
constexpr std::array<std::uint8_t, 2> kJs{'j', 's'};
constexpr std::array<std::uint8_t, 3> kSvg{'s', 'v', 'g'};
constexpr std::array<std::uint8_t, 5> kAbout{'a', 'b', 'o', 'u', 't'};
constexpr std::array<std::uint8_t, 4> kGuide{'g', 'u', 'i', 'd'};
constexpr std::array<std::uint8_t, 4> kSpace{'s', 'p', 'c', 'e'};
constexpr std::array<std::uint8_t, 3> kBin{'b', 'i', 'n'};
// The last row is out of alphabetical order and must be found all the same.
constexpr std::array<EmbeddedFile, 8> kFiles{{
    {"/about.html", kAbout},
    {"/assets/index-AbCd1234.css", kCss},
    {"/assets/index-EfGh5678.js", kJs},
    {"/docs/guide/index.html", kGuide},
    {"/icon.svg", kSvg},
    {"/index.html", kIndex},
    {"/my file.html", kSpace},
    {"/data.bin", kBin},
}};

struct Answer {
  std::string path;
  std::string type;
};

Answer answer(std::string_view request) {
  const auto found = qv::desktop::find_content(request, kFiles);
  if (!found) return {"<none>", ""};
  return {std::string(found->path), std::string(found->content_type)};
}

TEST(ContentScheme, PathsFallbacksAndTypes) {
  struct Case {
    const char* request;
    const char* path;
    const char* type;
  };
  // One trailing slash is dropped and escapes are decoded; then the name is tried as it is, with
  // ".html" and with "/index.html" added, before "/index.html" itself answers. Names are compared
  // as text: "/assets/../about" stays unresolved, matches nothing and gets the root document. A
  // decoded NUL is part of the name, so "/icon.svg%00.html" does not reach "/icon.svg". The
  // content type belongs to the file found, not to the requested name, so a missing path is
  // answered as text/html.
  const Case cases[] = {
      {"/", "/index.html", "text/html"},                   // root
      {"", "/index.html", "text/html"},                    // bare origin
      {"/index.html", "/index.html", "text/html"},
      {"/index.html/", "/index.html", "text/html"},
      {"/assets/index-AbCd1234.css", "/assets/index-AbCd1234.css", "text/css"},
      {"/assets/index-AbCd1234.css/", "/assets/index-AbCd1234.css", "text/css"},  // one trailing "/" dropped
      {"/assets/index-AbCd1234.css//", "/index.html", "text/html"},               // only one
      {"/assets/index-EfGh5678.js", "/assets/index-EfGh5678.js", "text/javascript"},
      {"/icon.svg", "/icon.svg", "image/svg+xml"},
      {"/data.bin", "/data.bin", "application/octet-stream"},
      {"/about", "/about.html", "text/html"},              // + ".html"
      {"/docs/guide", "/docs/guide/index.html", "text/html"},  // + "/index.html"
      {"/docs/guide/", "/docs/guide/index.html", "text/html"},
      {"/nothing/here", "/index.html", "text/html"},       // every fallback failed
      {"/Index.html", "/index.html", "text/html"},         // case matters: falls back, not a match
      {"/my%20file.html", "/my file.html", "text/html"},   // percent-decoded
      {"/my%20file", "/my file.html", "text/html"},
      {"/%61bout", "/about.html", "text/html"},
      {"/assets%2Findex-EfGh5678.js", "/assets/index-EfGh5678.js", "text/javascript"},
      {"/%zz", "/index.html", "text/html"},                // malformed escapes stay as they are
      {"/../../etc/passwd", "/index.html", "text/html"},   // ".." names nothing in the table
      {"/assets/../index.html", "/index.html", "text/html"},
      {"/assets/../about", "/index.html", "text/html"},    // not normalised, so not "/about.html"
      {"/%2e%2e/%2e%2e/windows/win.ini", "/index.html", "text/html"},
      {"/..%5c..%5cboot.ini", "/index.html", "text/html"},
      {"/icon.svg%00.html", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    const Answer a = answer(c.request);
    EXPECT_EQ(a.path, c.path) << c.request;
    EXPECT_EQ(a.type, c.type) << c.request;
  }
}

TEST(ContentScheme, NoDocumentNoAnswer) {
  // Without "/index.html" the last fallback has nothing to return, so "/" finds no file, while a
  // direct match still works.
  const std::array<EmbeddedFile, 1> only_css{{{"/a.css", kCss}}};
  EXPECT_FALSE(qv::desktop::find_content("/", only_css));
  EXPECT_TRUE(qv::desktop::find_content("/a.css", only_css));
}

// The two ways a platform serves a registered scheme.
std::string served_as_http_localhost(std::string_view scheme) { return "http://" + std::string(scheme) + ".localhost"; }
std::string served_as_own_scheme(std::string_view scheme) { return std::string(scheme) + "://localhost"; }

TEST(ContentScheme, ServesTheEmbeddedFrontEnd) {
  const auto context = qv::definition::make_application_context();
  ASSERT_TRUE(context) << context.error();
  // The window shows a remote https page, so the front end comes from a different origin and the
  // response has to name the window's origin.
  const auto window = qv::url::parse("https://qorvelan.uz").value();
  const auto root = qv::desktop::content_scheme_response("/", window, context->frontend.files,
                                                         &served_as_http_localhost);
  EXPECT_EQ(root.status, 200);
  EXPECT_EQ(root.content_type, "text/html");
  EXPECT_NE(root.body.find("<div id=\"root\"></div>"), std::string::npos);
  // The title's apostrophes are U+2018, so a search with a plain ASCII apostrophe would not find
  // it.
  EXPECT_NE(root.body.find("<title>Yo\u2018l harakati qoidalari bo\u2018yicha testlar</title>"), std::string::npos);
  // Stops the test here if the count is wrong, because the next lines read the first header by
  // index.
  ASSERT_EQ(root.headers.size(), 1u);
  EXPECT_EQ(root.headers[0].first, "Access-Control-Allow-Origin");
  EXPECT_EQ(root.headers[0].second, "https://qorvelan.uz");
  // The added slash sends each file through the trailing-slash rule as well. Bodies are compared
  // by length and bytes, so a NUL inside a binary file does not cut the comparison short.
  for (const auto& file : context->frontend.files) {
    const auto served = qv::desktop::content_scheme_response(std::string(file.path) + "/", window,
                                                             context->frontend.files, &served_as_http_localhost);
    EXPECT_EQ(served.body, std::string(file.content.begin(), file.content.end())) << file.path;
  }
}

TEST(AccessControlAllowOrigin, FromTheWindowAddress) {
  struct Case {
    const char* window;
    const char* origin;
  };
  // For http and https the origin keeps scheme, host and any non-default port, and drops
  // credentials, path, query and fragment: port 8443 stays on an https address, 443 goes. The
  // custom schemes with a host, qorvelan and ipc, are mapped through the function passed in.
  // Addresses of the file, about and data kinds have no usable origin and give the text "null".
  const Case cases[] = {
      {"https://qorvelan.uz", "https://qorvelan.uz"},
      {"https://qorvelan.uz/testlar?x=1#y", "https://qorvelan.uz"},
      {"http://localhost:47301", "http://localhost:47301"},
      {"https://qorvelan.uz:8443/a", "https://qorvelan.uz:8443"},
      {"https://qorvelan.uz:443/", "https://qorvelan.uz"},      // the default port is not named
      {"http://user:pw@example.com/", "http://example.com"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"qorvelan://localhost/index.html", "http://qorvelan.localhost"},
      {"ipc://localhost/", "http://ipc.localhost"},
      {"file:///C:/x.html", "null"},
      {"about:blank", "null"},
      {"data:text/html,x", "null"},
  };
  for (const auto& c : cases) {
    const auto address = qv::url::parse(c.window);
    // The address is dereferenced on the next line, so a failed parse must end the test here.
    ASSERT_TRUE(address) << c.window;
    EXPECT_EQ(qv::desktop::access_control_allow_origin(*address, &served_as_http_localhost), c.origin) << c.window;
  }
  // Where the engine serves the scheme under its own name, a local window's origin is that name.
  const auto local = qv::url::parse("qorvelan://localhost/__sinov/").value();
  EXPECT_EQ(qv::desktop::access_control_allow_origin(local, &served_as_own_scheme), "qorvelan://localhost");
  const auto remote = qv::url::parse("https://qorvelan.uz").value();
  // An https window keeps its own origin whichever function is passed; only custom schemes depend
  // on it.
  EXPECT_EQ(qv::desktop::access_control_allow_origin(remote, &served_as_own_scheme), "https://qorvelan.uz");
}

}  // namespace
