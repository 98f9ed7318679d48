// libFuzzer target for the URL parser. Arbitrary bytes are parsed on their own and against a few
// bases; every URL that parses must satisfy the structural invariants, and parsing its href must
// succeed and give the same href and the same components (parse -> serialise -> parse is stable).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "url/url.hpp"
#include "url/url_check.hpp"

namespace {

[[noreturn]] void report(const char* what, std::string_view input, std::string_view detail) {
  std::fprintf(stderr, "%s\n  input: %.*s\n  %.*s\n", what, static_cast<int>(input.size()), input.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Touches every accessor so sanitizers see each offset being used.
std::size_t use_all(const qv::url::Url& url) {
  return url.protocol().size() + url.username().size() + url.password().size() + url.host().size() +
         url.hostname().size() + url.port().size() + url.pathname().size() + url.search().size() +
         url.hash().size() + url.origin().size();
}

void check(const qv::url::Url& url, std::string_view input) {
  if (auto ok = qv::url::check_invariants(url); !ok) report("invariant broken", input, ok.error());
  volatile std::size_t sink = use_all(url);
  (void)sink;
  // An exact-size copy, so a read past the end of the href is caught.
  const std::string_view href = url.href();
  const std::unique_ptr<char[]> copy(new char[href.size()]);
  std::memcpy(copy.get(), href.data(), href.size());
  auto again = qv::url::parse(std::string_view(copy.get(), href.size()));
  if (!again) report("href does not parse again", input, std::string(href) + " -> " + qv::url::describe(again.error()));
  if (again->href() != href) report("href changes when parsed again", input, std::string(href) + " -> " + std::string(again->href()));
  // The same serialisation must also split into the same components.
  const bool same_parts = again->protocol() == url.protocol() && again->username() == url.username() &&
                          again->password() == url.password() && again->host() == url.host() &&
                          again->hostname() == url.hostname() && again->port() == url.port() &&
                          again->pathname() == url.pathname() && again->search() == url.search() &&
                          again->hash() == url.hash() && again->origin() == url.origin();
  if (!same_parts) report("components change when parsed again", input, href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kBases[] = {
      "https://user:pw@qorvelan.uz:8443/a/b/c?q#f",
      "file:///C:/dir/file",
      "file://host/dir/file",
      "sc://host/a/b",
      "sc:/a/b",
      "mailto:info@qorvelan.uz",
  };
  static const auto* const bases = [] {
    auto* parsed = new qv::url::Url[std::size(kBases)];
    for (std::size_t i = 0; i < std::size(kBases); ++i) parsed[i] = *qv::url::parse(kBases[i]);
    return parsed;
  }();

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto url = qv::url::parse(input)) check(*url, input);
  // The first byte picks a base, so the rest is also resolved as a relative reference.
  if (size > 0) {
    const std::string_view relative = input.substr(1);
    const qv::url::Url& base = bases[data[0] % std::size(kBases)];
    if (auto url = qv::url::parse(relative, &base)) check(*url, input);
  }
  return 0;
}
