// Which requests of a page's process are stopped before they are sent: those that may load a top-level
// document (as the engine's request headers tell) and whose address is not proved to be inside the home
// domain; and how a stopped load carries its address back to the window.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "framework/rules/navigation_gate.hpp"

namespace {

using qv::framework::OutgoingRequest;
using qv::framework::stop_before_sending;

constexpr std::string_view kDomain = "qorvelan.uz";

// What the engine sends with a request, as measured on WebKitGTK 2.50: Sec-Fetch-Dest for trustworthy
// addresses only, Upgrade-Insecure-Requests with every document request (top-level or frame).
OutgoingRequest top_level(std::string_view url) { return {.url = url, .fetch_destination = "document", .document_request = true}; }
OutgoingRequest frame(std::string_view url) { return {.url = url, .fetch_destination = "iframe", .document_request = true}; }
OutgoingRequest resource(std::string_view url, std::string_view destination) {
  return {.url = url, .fetch_destination = destination, .document_request = false};
}
// A plain-http address of another machine: the engine names no destination.
OutgoingRequest untrusted_document(std::string_view url) { return {.url = url, .fetch_destination = std::nullopt, .document_request = true}; }
OutgoingRequest untrusted_resource(std::string_view url) { return {.url = url, .fetch_destination = std::nullopt, .document_request = false}; }

struct GateCase {
  const char* what;
  OutgoingRequest request;
  bool stopped;
};

TEST(NavigationGate, StopsEveryRequestThatMayLoadATopLevelDocumentOutsideTheDomain) {
  const GateCase cases[] = {
      {"a script-set location, form POST or redirect hop to an outside host", top_level("https://tashqi.example/forma"),
       true},
      {"plain http to the machine's own outside host", top_level("http://127.0.0.1:8080/a?q=1"), true},
      {"a lone percent sign", top_level("https://tashqi.example/forma?x=%"), true},
      {"a malformed escape", top_level("https://tashqi.example/forma?x=%zz"), true},
      {"a Latin-1 escape", top_level("https://tashqi.example/forma?ism=%FF"), true},
      {"user-info that looks like the service", top_level("https://qorvelan.uz@tashqi.example/"), true},
      {"a look-alike host", top_level("https://evilqorvelan.uz/"), true},
      {"the domain followed by further labels", top_level("https://qorvelan.uz.example.com/"), true},
      {"an address that cannot be read", top_level("https://[::1/"), true},
      {"an empty address", top_level(""), true},
      {"a plain-http document of another machine, top-level or frame alike", untrusted_document("http://tashqi.example/"),
       true},
      {"a top-level load inside the domain", top_level("https://qorvelan.uz/testlar"), false},
      {"a sub-domain, with a port", top_level("https://m.qorvelan.uz:8443/"), false},
      {"a trailing dot is not the hooks' form of the domain either", top_level("https://qorvelan.uz./"), true},
      {"the domain in capitals", top_level("https://QORVELAN.UZ/"), false},
      {"a plain-http document inside the domain", untrusted_document("http://qorvelan.uz/"), false},
      {"a child frame's load of an outside page", frame("https://video.example/embed"), false},
      {"an outside sub-resource", resource("https://cdn.example/rasm.png", "image"), false},
      {"an outside fetch", resource("https://api.example/x", "empty"), false},
      {"a plain-http sub-resource of another machine", untrusted_resource("http://cdn.example/rasm.png"), false},
      {"other schemes are the window's, judged at once", top_level("data:text/html,x"), false},
      {"the program's own content scheme", top_level("qorvelan://localhost/"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(stop_before_sending(c.request, kDomain), c.stopped) << c.what;
  // Without a home domain nothing is stopped: every load is left to the window.
  EXPECT_FALSE(stop_before_sending(top_level("https://tashqi.example/"), ""));
}

TEST(NavigationGate, AStoppedLoadCarriesItsAddressByteForByte) {
  const std::string addresses[] = {"https://tashqi.example/forma?x=%&y=%zz&z=%FF#f", "http://127.0.0.1:8080/a b?q=1+2",
                                   "https://[::1/", std::string("https://t.example/\xD1\x8F?\x01", 24)};
  for (const std::string& address : addresses) {
    const std::string stopped = qv::framework::stopped_load_address(address);
    EXPECT_TRUE(stopped.starts_with("qorvelan-stopped://localhost/?")) << stopped;
    EXPECT_EQ(stopped.substr(30).find_first_of(std::string("#?& \x01", 6)), std::string::npos) << stopped;
    EXPECT_EQ(qv::framework::address_of_stopped_load(stopped), address);
  }
  EXPECT_EQ(qv::framework::address_of_stopped_load("https://qorvelan.uz/?https%3A%2F%2Ft.example"), std::nullopt);
}

}  // namespace
