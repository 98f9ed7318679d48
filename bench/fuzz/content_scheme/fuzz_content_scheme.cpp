// libFuzzer target for the content scheme's path resolution. Whatever path a page requests, the
// answer is an entry of the embedded table (the very entry, not a copy or a neighbour) or nothing, and
// nothing only when the table has no document. The whole response is checked against the same
// answer, with a window address from the input for the cross-origin header.
//
// Input layout: one flag byte (bit 0: the table has no document), the request path, then
// optionally "\n" and the window address.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "desktop/content_scheme.hpp"
#include "url/percent_encode.hpp"
#include "url/url.hpp"

namespace {

using qv::definition::EmbeddedFile;

[[noreturn]] void report(const char* what, std::string_view input, std::string_view detail) {
  std::fprintf(stderr, "%s\n  request: %.*s\n  %.*s\n", what, static_cast<int>(input.size()), input.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

template <std::size_t N>
constexpr std::span<const std::uint8_t> bytes(const char (&text)[N]) {
  return {reinterpret_cast<const std::uint8_t*>(text), N - 1};
}

// Names with the shapes that matter: documents at several depths, a name only reached with ".html"
// added, assets, names holding a blank, a literal "%", an escape-like "%2F", a dot segment and UTF-8.
// The document comes last so the table without it is a prefix.
const EmbeddedFile kTable[] = {
    {"/about.html", bytes("about")},
    {"/docs/index.html", bytes("docs")},
    {"/docs/guide.html", bytes("guide")},
    {"/assets/app-1a2b.js", bytes("js")},
    {"/assets/app-1a2b.css", bytes("css")},
    {"/icon.svg", bytes("svg")},
    {"/data.bin", bytes("bin")},
    {"/my file.html", bytes("space")},
    {"/100%.html", bytes("percent")},
    {"/a%2Fb.js", bytes("escape-like")},
    {"/../secret.html", bytes("dot segment")},
    {"/o\xca\xbbzbek.html", bytes("utf-8")},
    {"/index.html", bytes("document")},
};
constexpr std::string_view kDocument = "/index.html";

std::string served_origin(std::string_view scheme) { return "served-" + std::string(scheme); }

const EmbeddedFile* entry_of(std::span<const EmbeddedFile> files, std::string_view path) {
  for (const auto& file : files) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

void check_response(std::string_view request, std::span<const EmbeddedFile> files,
                    const std::optional<qv::desktop::ContentFile>& found, const qv::url::Url& window) {
  const auto response = qv::desktop::content_scheme_response(request, window, files, &served_origin);
  if (found) {
    const std::string expected(found->body.begin(), found->body.end());
    if (response.status != 200 || response.body != expected || response.content_type != found->content_type) {
      report("response differs from the resolved entry", request, response.body);
    }
  } else if (response.status != 404) {
    report("no entry, yet not 404", request, std::to_string(response.status));
  }
  if (response.headers.size() != 1 || response.headers[0].first != "Access-Control-Allow-Origin") {
    report("cross-origin header missing or repeated", request, window.href());
  }
  const std::string& allowed = response.headers[0].second;
  const std::string_view scheme = window.scheme();
  if ((scheme == "http" || scheme == "https") && allowed != window.origin()) {
    report("cross-origin header is not the window's origin", request, std::string(window.href()) + " -> " + allowed);
  }
  if ((scheme == "qorvelan" || scheme == "ipc") && allowed != served_origin(scheme)) {
    report("cross-origin header is not the served origin", request, std::string(window.href()) + " -> " + allowed);
  }
  if (window.hostname().empty() && scheme != "qorvelan" && scheme != "ipc" && allowed != "null") {
    report("an address without a host must give \"null\"", request, std::string(window.href()) + " -> " + allowed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool without_document = (data[0] & 1) != 0;
  const std::span<const EmbeddedFile> files(kTable, std::size(kTable) - (without_document ? 1 : 0));
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t line_end = rest.find('\n');
  const std::string_view request = rest.substr(0, line_end);
  const std::string_view address = line_end == std::string_view::npos ? "https://qorvelan.uz" : rest.substr(line_end + 1);

  const auto found = qv::desktop::find_content(request, files);
  if (!found) {
    if (!without_document) report("nothing answered although the table has a document", request, "");
  } else {
    // The very table entry: its own name and bytes, not an equal string built from the request.
    const EmbeddedFile* entry = entry_of(files, found->path);
    if (entry == nullptr || entry->path.data() != found->path.data() || entry->content.data() != found->body.data() ||
        entry->content.size() != found->body.size()) {
      report("answer is not an entry of the table", request, found->path);
    }
    if (found->content_type != qv::desktop::content_type_for(entry->path)) {
      report("content type does not follow the entry's name", request, found->content_type);
    }
    // An entry answers for its own name, that name without ".html" or "/index.html", or as the
    // document fallback; never for a name that merely resembles it.
    std::string_view trimmed = request;
    if (trimmed.ends_with('/')) trimmed.remove_suffix(1);
    const std::string asked = qv::url::percent_decode(trimmed);
    if (found->path != kDocument && !found->path.starts_with(asked)) {
      report("an entry answered a name it does not begin with", request, found->path);
    }
    if (const EmbeddedFile* exact = entry_of(files, asked); exact != nullptr && exact != entry) {
      report("an exact name was answered by another entry", request, found->path);
    }
  }

  if (const auto window = qv::url::parse(address)) check_response(request, files, found, *window);
  return 0;
}
