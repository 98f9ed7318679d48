// Which requests of the page's process are stopped before they are sent: the top-level document's
// loads (first request and redirect hops) that leave the home domain; never frames or sub-resources.

#include <gtest/gtest.h>

#include <string>

#include "framework/navigation_gate.hpp"

namespace {

using qv::framework::OutgoingRequest;
using qv::framework::stop_before_sending;

// The home domain that each row is judged against. A host counts as inside when it is this name or
// ends in it after a dot: m.qorvelan.uz is inside, evilqorvelan.uz is not, and neither is
// qorvelan.uz.example.com.
constexpr std::string_view kDomain = "qorvelan.uz";

// One request and the verdict expected for it. The scheme and host go to the gate as separate
// arguments, so a new row must spell them to agree with the first address of its request.
struct GateCase {
  const char* what;
  // In order: the address about to be sent, the page address, and the address a redirect came
  // from, empty when the request is no redirect.
  OutgoingRequest request;
  const char* scheme;
  const char* host;
  // False covers two outcomes: a load that may go ahead, and one that is not this gate's to judge,
  // such as a data: address or a frame's load.
  bool stopped;
};

// A load is top-level when its address, fragment aside, is the page address; a redirect hop is
// judged by where it came from. The hop to tashqi.example/x came from /chiqish, which is the page
// address, so it is stopped. The hop to video.example/b came from video.example/a while the page
// is qorvelan.uz, so it belongs to a frame and passes.
TEST(NavigationGate, StopsTopLevelLoadsThatLeaveTheDomainAndNothingElse) {
  const GateCase cases[] = {
      {"script-set location or form POST to an outside host",
       {"https://tashqi.example/forma", "https://tashqi.example/forma", ""}, "https", "tashqi.example", true},
      {"plain http outside", {"http://127.0.0.1:8080/a?q=1", "http://127.0.0.1:8080/a?q=1", ""}, "http", "127.0.0.1",
       true},
      {"the page address keeps a fragment the request does not carry",
       {"https://tashqi.example/a", "https://tashqi.example/a#b", ""}, "https", "tashqi.example", true},
      {"a redirect hop of the top-level load to an outside host",
       {"https://tashqi.example/x", "https://qorvelan.uz/chiqish", "https://qorvelan.uz/chiqish"}, "https",
       "tashqi.example", true},
      {"a top-level load inside the domain", {"https://qorvelan.uz/testlar", "https://qorvelan.uz/testlar", ""},
       "https", "qorvelan.uz", false},
      {"a sub-domain", {"https://m.qorvelan.uz/", "https://m.qorvelan.uz/", ""}, "https", "m.qorvelan.uz", false},
      {"a redirect hop that stays inside",
       {"https://m.qorvelan.uz/", "https://qorvelan.uz/", "https://qorvelan.uz/"}, "https", "m.qorvelan.uz", false},
      {"a look-alike host is outside", {"https://evilqorvelan.uz/", "https://evilqorvelan.uz/", ""}, "https",
       "evilqorvelan.uz", true},
      {"the domain followed by further labels is outside",
       {"https://qorvelan.uz.example.com/", "https://qorvelan.uz.example.com/", ""}, "https",
       "qorvelan.uz.example.com", true},
      {"a child frame's load of an outside page", {"https://video.example/embed", "https://qorvelan.uz/darslar", ""},
       "https", "video.example", false},
      {"a sub-resource", {"https://cdn.example/rasm.png", "https://qorvelan.uz/", ""}, "https", "cdn.example", false},
      {"a frame's redirect hop", {"https://video.example/b", "https://qorvelan.uz/", "https://video.example/a"},
       "https", "video.example", false},
      {"no page address yet", {"https://tashqi.example/", "", ""}, "https", "tashqi.example", false},
      {"other schemes are the navigation hook's", {"data:text/html,x", "data:text/html,x", ""}, "data", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stop_before_sending(c.request, c.scheme, c.host, kDomain), c.stopped) << c.what;
  }
  // Without a home domain nothing is stopped: every load is left to the hook.
  EXPECT_FALSE(stop_before_sending({"https://tashqi.example/", "https://tashqi.example/", ""}, "https",
                                   "tashqi.example", ""));
}

}  // namespace
