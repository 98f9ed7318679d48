/*
 * Judges outgoing requests against the home domain, and packs the address of a stopped one into an
 * address of the program's own scheme, from which it can be unpacked again.
 */
#include "framework/rules/navigation_gate.hpp"

#include "url/host.hpp"
#include "url/percent_encode.hpp"
#include "url/url.hpp"

namespace qv::framework {

namespace {

constexpr std::string_view kStoppedLoadPrefix = "qorvelan-stopped://localhost/?";

bool is_unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

bool may_load_top_level_document(const OutgoingRequest& request) {
  // A destination that was told settles the question alone; document_request counts only without
  // one.
  if (request.fetch_destination) return *request.fetch_destination == "document";
  return request.document_request;
}

bool stop_before_sending(const OutgoingRequest& request, std::string_view home_domain) {
  if (home_domain.empty() || !may_load_top_level_document(request)) return false;
  const auto address = url::parse(request.url);
  if (!address) return true;  // nothing is proved about an address that cannot be read
  const std::string_view scheme = address->scheme();
  if (scheme != "http" && scheme != "https") return false;
  return !url::host_within_domain(address->hostname(), home_domain);
}

std::string stopped_load_address(std::string_view address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string stopped(kStoppedLoadPrefix);
  for (const char c : address) {
    // All other bytes are encoded, so a "#" in the address becomes %23 and cannot end the query
    // early.
    if (is_unreserved(c)) {
      stopped.push_back(c);
    } else {
      // Where char is signed, a byte above 0x7F would be negative and index outside kHex; as
      // unsigned, 0xD0 gives "%D0".
      const auto byte = static_cast<unsigned char>(c);
      stopped.push_back('%');
      stopped.push_back(kHex[byte >> 4]);
      stopped.push_back(kHex[byte & 0x0F]);
    }
  }
  return stopped;
}

std::optional<std::string> address_of_stopped_load(std::string_view stopped) {
  if (!stopped.starts_with(kStoppedLoadPrefix)) return std::nullopt;
  return url::percent_decode(stopped.substr(kStoppedLoadPrefix.size()));
}

}  // namespace qv::framework
