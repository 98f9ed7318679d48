// The basic URL parser. It writes the serialisation straight into the Url's buffer as it goes,
// so a parse costs one growing string and no per-component allocations.
//
// A state "at p" sees in_[p] as its first character; where the standard says "decrease pointer by 1"
// before switching state, the next state here simply starts at the same p.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8_codec.hpp"
#include "url/host.hpp"
#include "url/percent_encode.hpp"
#include "url/scheme.hpp"
#include "url/url.hpp"
#include "url/utf8.hpp"

namespace qv::url {
namespace {

// Keeps every offset within 32 bits: one input byte becomes at most nine output bytes.
constexpr std::size_t kMaxInputLength = std::size_t{1} << 28;

constexpr bool is_alpha(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_scheme_char(char c) noexcept {
  return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
}
constexpr char to_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// Accepts both "C:" and "C|"; the path state rewrites the second form to the first.
constexpr bool is_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
constexpr bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}
// The letter must be the whole segment: "C:/x" and "C:?q" match, "C:x" does not.
constexpr bool starts_with_windows_drive_letter(std::string_view s) noexcept {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Folds only `a`; `lower` must already be lower case.
bool equals_ignoring_case(std::string_view a, std::string_view lower) noexcept {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != lower[i]) return false;
  }
  return true;
}
bool is_single_dot_segment(std::string_view s) noexcept { return s == "." || equals_ignoring_case(s, "%2e"); }
// Either dot may be written as "%2e", so only the lengths 2, 4 and 6 can match.
bool is_double_dot_segment(std::string_view s) noexcept {
  switch (s.size()) {
    case 2: return s == "..";
    case 4: return equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.");
    case 6: return equals_ignoring_case(s, "%2e%2e");
    default: return false;
  }
}

// Trims C0 controls and spaces, drops tabs and newlines, replaces ill-formed UTF-8 with U+FFFD.
// Returns a view of `input` itself when nothing but trimming was needed.
std::string_view preprocess(std::string_view input, std::string& storage) {
  std::size_t begin = 0;
  std::size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  input = input.substr(begin, end - begin);
  bool has_tab_or_newline = false;
  bool has_non_ascii = false;
  for (char c : input) {
    has_tab_or_newline |= c == '\t' || c == '\n' || c == '\r';
    has_non_ascii |= static_cast<unsigned char>(c) >= 0x80;
  }
  // The full check runs only if a byte above 0x7F was seen, as ASCII is valid UTF-8.
  const bool bad_utf8 = has_non_ascii && !base::utf8::is_valid(input);
  if (!has_tab_or_newline && !bad_utf8) return input;
  std::string cleaned;
  cleaned.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
  }
  // Repair comes after tabs and newlines are dropped, so the bytes C3 0A A9 arrive here as the
  // well-formed C3 A9.
  if (bad_utf8) {
    storage.reserve(cleaned.size() + 16);
    append_utf8_lossy(storage, cleaned);
  } else {
    storage = std::move(cleaned);
  }
  // This view points into `storage`, which must outlive it and stay unchanged.
  return storage;
}

// The returned type converts to any tl::expected with this error type, so states and parse() can
// both use it.
tl::unexpected<ParseError> fail(ParseErrorKind kind, std::string detail) {
  return tl::unexpected(ParseError{kind, std::move(detail)});
}

}  // namespace

// Runs the state machine for one parse. Each state reads from in_, appends finished text to out_,
// updates offsets_ and names the next state with its position. The offsets refer to out_, not to
// the input, so text must be written in URL order; only the tail, query or path, is cut back while
// nothing follows it.
class UrlWriter {
 public:
  // Keeps a view and a pointer, so the input and the base must live until run() returns.
  UrlWriter(std::string_view input, const Url* base) : in_(input), base_(base) {}

  // Call once per object, since the finished Url is moved out.
  tl::expected<Url, ParseError> run() {
    out_.reserve(in_.size() + 16);
    auto result = run_states();
    if (!result) return tl::unexpected(std::move(result.error()));
    finish();
    return std::move(url_);
  }

 private:
  enum class State : std::uint8_t {
    scheme_start,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
    done,
  };

  // The next state and the index in in_ where it starts reading.
  struct Step {
    State state;
    std::size_t at;
  };

  // The character at i, or -1 past the end.
  [[nodiscard]] int at(std::size_t i) const noexcept {
    // The cast keeps bytes from 0x80 up positive, so none can be mistaken for the -1 that marks
    // the end.
    return i < in_.size() ? static_cast<unsigned char>(in_[i]) : -1;
  }
  // A backslash counts as a slash only in special URLs, so the scheme flags must be set before
  // this is asked.
  [[nodiscard]] bool is_slash(int c) const noexcept { return c == '/' || (special_ && c == '\\'); }

  tl::expected<void, ParseError> run_states() {
    Step step{State::scheme_start, 0};
    while (step.state != State::done) {
      auto next = dispatch(step);
      if (!next) return tl::unexpected(std::move(next.error()));
      step = *next;
    }
    return {};
  }

  // Short states are handled in place, the longer ones in their own methods. An error ends the
  // parse, and the partly written Url is not returned.
  tl::expected<Step, ParseError> dispatch(Step s) {
    const std::size_t p = s.at;
    switch (s.state) {
      case State::scheme_start: return scheme_start();
      case State::no_scheme: return no_scheme(p);
      case State::special_relative_or_authority:
        // The scheme equals the base's here: with two slashes a new authority follows, without
        // them the rest is relative to the base.
        if (at(p) == '/' && at(p + 1) == '/') return Step{State::special_authority_ignore_slashes, p + 2};
        return Step{State::relative, p};
      case State::path_or_authority:
        // One slash is already consumed, so a second one means an authority. Otherwise p stands
        // just after the slash, where the path state expects it.
        if (at(p) == '/') return Step{State::authority, p + 1};
        return Step{State::path, p};
      case State::relative: return relative(p);
      case State::relative_slash: return relative_slash(p);
      case State::special_authority_slashes:
        // Both outcomes lead to an authority, so "https:example.com" without a base of the same
        // scheme still gets a host.
        if (at(p) == '/' && at(p + 1) == '/') return Step{State::special_authority_ignore_slashes, p + 2};
        return Step{State::special_authority_ignore_slashes, p};
      case State::special_authority_ignore_slashes: {
        std::size_t q = p;
        while (at(q) == '/' || at(q) == '\\') ++q;
        return Step{State::authority, q};
      }
      case State::authority: return authority(p);
      case State::host: return host(p);
      case State::port: return port(p);
      case State::file: return file(p);
      case State::file_slash: return file_slash(p);
      case State::file_host: return file_host(p);
      case State::path_start: return path_start(p);
      case State::path: return path(p);
      case State::opaque_path: return opaque_path(p);
      case State::query: return query(p);
      case State::fragment: return fragment(p);
      case State::done: break;
    }
    return Step{State::done, p};
  }

  // --- writing components -------------------------------------------------------------------

  void write_scheme(std::string_view lower_scheme) {
    // assign() replaces the buffer, so the scheme comes before anything else is written.
    out_.assign(lower_scheme);
    out_.push_back(':');
    set_scheme_flags(lower_scheme);
    offsets_.scheme_end = static_cast<std::uint32_t>(lower_scheme.size());
    mark_no_authority();
  }

  // Sets the scheme-dependent flags without touching the buffer, for callers that copy the scheme
  // text or write it later.
  void set_scheme_flags(std::string_view lower_scheme) {
    const SchemeInfo info = scheme_info(lower_scheme);
    special_ = info.special;
    file_ = info.file;
    default_port_ = info.default_port;
    url_.special_ = special_;
  }

  // All authority offsets collapse to the end of "scheme:", and the path begins right there.
  void mark_no_authority() {
    const auto end = static_cast<std::uint32_t>(out_.size());
    offsets_.username_end = offsets_.host_start = offsets_.host_end = offsets_.port_end = end;
    url_.host_type_ = HostType::none;
    path_start_ = out_.size();
  }

  // Writes "//" and leaves the credentials and host empty.
  void begin_authority() {
    out_.append("//");
    const auto end = static_cast<std::uint32_t>(out_.size());
    offsets_.username_end = offsets_.host_start = offsets_.host_end = offsets_.port_end = end;
    url_.host_type_ = HostType::empty;
    path_start_ = out_.size();
  }

  void write_credentials(std::string_view credentials) {
    // Splits at the first colon, so further colons belong to the password.
    const std::size_t colon = credentials.find(':');
    const std::string_view username = credentials.substr(0, colon);
    const std::string_view password =
        colon == std::string_view::npos ? std::string_view{} : credentials.substr(colon + 1);
    append_percent_encoded(out_, username, EncodeSet::userinfo);
    offsets_.username_end = static_cast<std::uint32_t>(out_.size());
    // An empty password loses its colon: "user:@h" becomes "user@h".
    if (!password.empty()) {
      out_.push_back(':');
      append_percent_encoded(out_, password, EncodeSet::userinfo);
    }
    if (!username.empty() || !password.empty()) out_.push_back('@');
    offsets_.host_start = offsets_.host_end = offsets_.port_end = static_cast<std::uint32_t>(out_.size());
    path_start_ = out_.size();
  }

  tl::expected<void, ParseError> write_host(std::string_view raw, bool special) {
    auto type = append_host(out_, raw, special);
    if (!type) return tl::unexpected(std::move(type.error()));
    url_.host_type_ = *type;
    // port_end moves along with the host, so a URL without a port has an empty port range.
    offsets_.host_end = offsets_.port_end = static_cast<std::uint32_t>(out_.size());
    path_start_ = out_.size();
    return {};
  }

  void write_port(std::uint32_t value) {
    // The default port of the scheme is left out of the text, and offsets_.port is then not set.
    if (value != default_port_) {
      out_.push_back(':');
      out_.append(std::to_string(value));
      offsets_.port = value;
    }
    offsets_.port_end = static_cast<std::uint32_t>(out_.size());
    path_start_ = out_.size();
  }

  void begin_query() {
    // The offset points at the '?' itself, so even an empty query is recorded as present.
    offsets_.search_start = static_cast<std::uint32_t>(out_.size());
    out_.push_back('?');
  }

  void begin_fragment() {
    offsets_.hash_start = static_cast<std::uint32_t>(out_.size());
    out_.push_back('#');
  }

  // Removes the query (the part from '?' on); only valid before a fragment is written.
  void drop_query() {
    if (offsets_.search_start == UrlOffsets::npos) return;
    out_.resize(offsets_.search_start);
    offsets_.search_start = UrlOffsets::npos;
  }

  // The standard's "shorten a URL's path"; only valid while the path is the last thing written.
  void shorten_path() {
    const std::string_view path(out_.data() + path_start_, out_.size() - path_start_);
    // A file path that is only a drive, such as "/C:", is kept, so ".." cannot climb above it.
    if (file_ && path.size() == 3 && path[0] == '/' && is_normalized_windows_drive_letter(path.substr(1))) return;
    const std::size_t slash = path.rfind('/');
    // Cuts from the last slash on: "/a/b" becomes "/a", "/a" becomes empty, and an empty path
    // stays as it is.
    if (slash != std::string_view::npos) out_.resize(path_start_ + slash);
  }

  [[nodiscard]] bool path_is_empty() const noexcept { return out_.size() == path_start_; }

  // --- copying from the base URL ------------------------------------------------------------

  void copy_base_scheme() {
    const Url& b = *base_;
    write_scheme(b.scheme());
  }

  // Scheme, credentials, host and port.
  void copy_base_authority() {
    const Url& b = *base_;
    const UrlOffsets& bo = b.offsets_;
    set_scheme_flags(b.scheme());
    // Replaces the whole buffer with the base's text up to the port. The prefix is identical, so
    // the base's authority offsets hold here unchanged.
    out_.assign(b.href_.data(), bo.port_end);
    offsets_ = bo;
    // The base's query and fragment are not part of the copied prefix.
    offsets_.search_start = offsets_.hash_start = UrlOffsets::npos;
    url_.host_type_ = b.host_type_;
    path_start_ = out_.size();
  }

  void copy_base_path_and_query() {
    const Url& b = *base_;
    const UrlOffsets& bo = b.offsets_;
    // The path ends at '?', else at '#', else at the end of the text.
    const std::size_t path_end = bo.search_start != UrlOffsets::npos ? bo.search_start
                                 : bo.hash_start != UrlOffsets::npos ? bo.hash_start
                                                                     : b.href_.size();
    // Copying from pathname_start leaves out a "/." prefix of the base; finish() puts it back if
    // the new path needs it.
    out_.append(b.href_, bo.pathname_start, path_end - bo.pathname_start);
    url_.opaque_path_ = b.opaque_path_;
    if (bo.search_start != UrlOffsets::npos) {
      const std::size_t query_end = bo.hash_start != UrlOffsets::npos ? bo.hash_start : b.href_.size();
      // Taken from out_ rather than from the base, because the text may have shifted when the
      // prefix was left out.
      offsets_.search_start = static_cast<std::uint32_t>(out_.size());
      out_.append(b.href_, bo.search_start, query_end - bo.search_start);
    }
  }

  [[nodiscard]] bool base_is_file() const noexcept { return base_ != nullptr && base_->scheme() == "file"; }

  // --- states ---------------------------------------------------------------------------------

  tl::expected<Step, ParseError> scheme_start() {
    if (in_.empty() || !is_alpha(in_[0])) return Step{State::no_scheme, 0};
    std::size_t q = 1;
    while (q < in_.size() && is_scheme_char(in_[q])) ++q;
    // Without a colon the scanned letters are no scheme, and the input is read again from the
    // start: "example.com/x" is a relative reference.
    if (at(q) != ':') return Step{State::no_scheme, 0};
    std::string lower(in_.substr(0, q));
    for (char& c : lower) c = to_lower(c);
    write_scheme(lower);
    const std::size_t next = q + 1;
    if (file_) return Step{State::file, next};
    if (special_) {
      // With a base of the same scheme, "https:x" is resolved against that base.
      if (base_ != nullptr && base_->scheme() == lower) return Step{State::special_relative_or_authority, next};
      return Step{State::special_authority_slashes, next};
    }
    // "foo:/x" has a normal path or an authority; "foo:x" has an opaque path that is not split
    // into segments.
    if (at(next) == '/') return Step{State::path_or_authority, next + 1};
    url_.opaque_path_ = true;
    return Step{State::opaque_path, next};
  }

  tl::expected<Step, ParseError> no_scheme(std::size_t p) {
    // A base with an opaque path can take nothing but a new fragment.
    if (base_ == nullptr || (base_->opaque_path_ && at(p) != '#')) {
      return fail(ParseErrorKind::missing_scheme_non_relative_url,
                  base_ == nullptr ? "no scheme and no base URL" : "no scheme and the base URL cannot be a base");
    }
    // The check above lets only '#' through, so the base is copied and p + 1 skips that character.
    if (base_->opaque_path_) {
      copy_base_authority();
      copy_base_path_and_query();
      begin_fragment();
      return Step{State::fragment, p + 1};
    }
    if (!base_is_file()) return Step{State::relative, p};
    return Step{State::file, p};
  }

  tl::expected<Step, ParseError> relative(std::size_t p) {
    const int c = at(p);
    // is_slash() below depends on special_, and no scheme may have been written yet.
    set_scheme_flags(base_->scheme());
    if (is_slash(c)) {
      // Only the scheme for now, as a second slash would bring a new authority.
      copy_base_scheme();
      return Step{State::relative_slash, p + 1};
    }
    copy_base_authority();
    copy_base_path_and_query();
    if (c == '?') {
      drop_query();
      begin_query();
      return Step{State::query, p + 1};
    }
    if (c == '#') {
      begin_fragment();
      return Step{State::fragment, p + 1};
    }
    // An empty reference gives the base without its fragment.
    if (c == -1) return Step{State::done, p};
    // The query has to go first, because shorten_path() needs the path at the end of the buffer.
    drop_query();
    shorten_path();
    return Step{State::path, p};
  }

  tl::expected<Step, ParseError> relative_slash(std::size_t p) {
    const int c = at(p);
    if (special_ && (c == '/' || c == '\\')) return Step{State::special_authority_ignore_slashes, p + 1};
    if (c == '/') return Step{State::authority, p + 1};
    // A single slash keeps the base's authority and drops its path. The copy overwrites the scheme
    // written before.
    copy_base_authority();
    return Step{State::path, p};
  }

  tl::expected<Step, ParseError> authority(std::size_t p) {
    std::size_t end = p;
    std::size_t last_at = std::string_view::npos;
    for (; end < in_.size(); ++end) {
      const char c = in_[end];
      if (c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) break;
      // The last '@' counts: in "a@b@c" the credentials are "a@b" and the host is "c".
      if (c == '@') last_at = end;
    }
    // Comes before the credentials and host, which append to its "//" and move its offsets on.
    begin_authority();
    if (last_at == std::string_view::npos) return Step{State::host, p};
    // "user@" followed by a delimiter or the end fails for any scheme, even where an empty host is
    // allowed.
    if (last_at + 1 == end) return fail(ParseErrorKind::host_missing, "credentials without a host");
    write_credentials(in_.substr(p, last_at - p));
    return Step{State::host, last_at + 1};
  }

  tl::expected<Step, ParseError> host(std::size_t p) {
    std::size_t end = p;
    bool inside_brackets = false;
    for (; end < in_.size(); ++end) {
      const char c = in_[end];
      // A colon inside brackets belongs to an IPv6 address and does not start a port.
      if (c == ':' && !inside_brackets) break;
      if (c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) break;
      if (c == '[') inside_brackets = true;
      if (c == ']') inside_brackets = false;
    }
    const std::string_view raw = in_.substr(p, end - p);
    if (at(end) == ':') {
      if (raw.empty()) return fail(ParseErrorKind::host_missing, "port without a host");
      if (auto written = write_host(raw, special_); !written) return tl::unexpected(std::move(written.error()));
      return Step{State::port, end + 1};
    }
    if (special_ && raw.empty()) return fail(ParseErrorKind::host_missing, "empty host");
    if (auto written = write_host(raw, special_); !written) return tl::unexpected(std::move(written.error()));
    return Step{State::path_start, end};
  }

  tl::expected<Step, ParseError> port(std::size_t p) {
    std::size_t end = p;
    std::uint32_t value = 0;
    while (end < in_.size() && is_digit(in_[end])) {
      value = value * 10 + static_cast<std::uint32_t>(in_[end] - '0');
      if (value > 65535) value = 65536;  // stays out of range without overflowing
      ++end;
    }
    const int c = at(end);
    // Only a delimiter or the end may follow the digits; the message quotes the port up to and
    // including the offending character.
    if (!(c == -1 || c == '/' || c == '?' || c == '#' || (special_ && c == '\\'))) {
      return fail(ParseErrorKind::port_invalid, "port is not a number: '" + std::string(in_.substr(p, end - p + 1)) + "'");
    }
    if (end != p) {
      if (value > 65535) {
        return fail(ParseErrorKind::port_out_of_range, "port " + std::string(in_.substr(p, end - p)) + " is above 65535");
      }
      write_port(value);
    }
    return Step{State::path_start, end};
  }

  tl::expected<Step, ParseError> file(std::size_t p) {
    // The scheme is already there if the input began with "file:"; a relative reference arrives
    // with an empty buffer.
    if (out_ != "file:") write_scheme("file");
    const int c = at(p);
    if (c == '/' || c == '\\') return Step{State::file_slash, p + 1};
    if (base_is_file()) {
      copy_base_authority();
      copy_base_path_and_query();
      if (c == '?') {
        drop_query();
        begin_query();
        return Step{State::query, p + 1};
      }
      if (c == '#') {
        begin_fragment();
        return Step{State::fragment, p + 1};
      }
      if (c == -1) return Step{State::done, p};
      drop_query();
      // A drive letter in the reference replaces the base's whole path; otherwise only the last
      // segment is removed.
      if (!starts_with_windows_drive_letter(in_.substr(p))) {
        shorten_path();
      } else {
        out_.resize(path_start_);
      }
      return Step{State::path, p};
    }
    begin_authority();
    return Step{State::path, p};
  }

  tl::expected<Step, ParseError> file_slash(std::size_t p) {
    const int c = at(p);
    // A second slash starts a host.
    if (c == '/' || c == '\\') return Step{State::file_host, p + 1};
    if (base_is_file()) {
      copy_base_authority();
      const Url& b = *base_;
      const std::string_view base_path = b.pathname();
      if (!starts_with_windows_drive_letter(in_.substr(p)) && base_path.size() >= 3 &&
          is_normalized_windows_drive_letter(base_path.substr(1, 2)) &&
          (base_path.size() == 3 || base_path[3] == '/')) {
        // Copies "/C:"; the path state adds the next slash itself.
        out_.append(base_path.substr(0, 3));
      }
    } else {
      begin_authority();
    }
    return Step{State::path, p};
  }

  tl::expected<Step, ParseError> file_host(std::size_t p) {
    std::size_t end = p;
    while (end < in_.size()) {
      const char c = in_[end];
      // A colon does not end the host here, because file URLs have no port state.
      if (c == '/' || c == '\\' || c == '?' || c == '#') break;
      ++end;
    }
    const std::string_view raw = in_.substr(p, end - p);
    begin_authority();
    // A drive letter where the host would be ("file://C:/") is the start of the path.
    if (is_windows_drive_letter(raw)) return Step{State::path, p};
    if (!raw.empty()) {
      if (auto written = write_host(raw, true); !written) return tl::unexpected(std::move(written.error()));
      if (hostname_view() == "localhost") {
        out_.resize(offsets_.host_start);
        offsets_.host_end = offsets_.port_end = offsets_.host_start;
        url_.host_type_ = HostType::empty;
        path_start_ = out_.size();
      }
    }
    return Step{State::path_start, end};
  }

  // Valid only until out_ changes.
  [[nodiscard]] std::string_view hostname_view() const noexcept {
    return std::string_view(out_).substr(offsets_.host_start, offsets_.host_end - offsets_.host_start);
  }

  tl::expected<Step, ParseError> path_start(std::size_t p) {
    const int c = at(p);
    if (special_) return Step{State::path, is_slash(c) ? p + 1 : p};
    if (c == '?') {
      begin_query();
      return Step{State::query, p + 1};
    }
    if (c == '#') {
      begin_fragment();
      return Step{State::fragment, p + 1};
    }
    if (c != -1) return Step{State::path, c == '/' ? p + 1 : p};
    return Step{State::done, p};
  }

  // Reads one segment per round. p must stand after the separator, since each ordinary segment
  // writes its own leading '/', which also turns a backslash into a slash.
  tl::expected<Step, ParseError> path(std::size_t p) {
    while (true) {
      std::size_t end = p;
      while (end < in_.size()) {
        const char c = in_[end];
        if (c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) break;
        ++end;
      }
      const std::string_view segment = in_.substr(p, end - p);
      const int c = at(end);
      const bool slash = is_slash(c);
      if (is_double_dot_segment(segment)) {
        shorten_path();
        // A dot segment at the end still leaves a slash: "/a/b/.." becomes "/a/". In the middle
        // the next segment writes it.
        if (!slash) out_.push_back('/');
      } else if (is_single_dot_segment(segment)) {
        if (!slash) out_.push_back('/');
      } else if (file_ && path_is_empty() && is_windows_drive_letter(segment)) {
        // Only the first segment of a file path is treated as a drive, and "C|" is written as
        // "C:".
        out_.push_back('/');
        out_.push_back(segment[0]);
        out_.push_back(':');
      } else {
        out_.push_back('/');
        append_percent_encoded(out_, segment, EncodeSet::path);
      }
      if (c == -1) return Step{State::done, end};
      if (c == '?') {
        begin_query();
        return Step{State::query, end + 1};
      }
      if (c == '#') {
        begin_fragment();
        return Step{State::fragment, end + 1};
      }
      // Continues even at the end of the input, so "a/" ends with an empty segment that writes the
      // last slash.
      p = end + 1;
    }
  }

  // Copies the text up to '?' or '#' as one piece; slashes and dot segments have no meaning here.
  tl::expected<Step, ParseError> opaque_path(std::size_t p) {
    std::size_t end = p;
    while (end < in_.size() && in_[end] != '?' && in_[end] != '#') ++end;
    std::string_view body = in_.substr(p, end - p);
    // A space right before '?' or '#' is encoded so that it survives being trimmed later.
    const bool encode_last_space = end < in_.size() && !body.empty() && body.back() == ' ';
    if (encode_last_space) body.remove_suffix(1);
    append_percent_encoded(out_, body, EncodeSet::c0_control);
    if (encode_last_space) out_.append("%20");
    if (end == in_.size()) return Step{State::done, end};
    if (in_[end] == '?') {
      begin_query();
      return Step{State::query, end + 1};
    }
    begin_fragment();
    return Step{State::fragment, end + 1};
  }

  tl::expected<Step, ParseError> query(std::size_t p) {
    std::size_t end = in_.find('#', p);
    if (end == std::string_view::npos) end = in_.size();
    // Special schemes use their own encode set for the query.
    append_percent_encoded(out_, in_.substr(p, end - p), special_ ? EncodeSet::special_query : EncodeSet::query);
    if (end == in_.size()) return Step{State::done, end};
    begin_fragment();
    return Step{State::fragment, end + 1};
  }

  tl::expected<Step, ParseError> fragment(std::size_t p) {
    // substr() throws if it starts beyond the end; the min turns that case into an empty fragment.
    append_percent_encoded(out_, in_.substr(std::min(p, in_.size())), EncodeSet::fragment);
    return Step{State::done, in_.size()};
  }

  // A path starting with an empty segment on a URL without host would read back as a host;
  // the "/." prefix keeps it a path.
  void finish() {
    std::size_t pathname_start = path_start_;
    const std::size_t path_end = offsets_.search_start != UrlOffsets::npos ? offsets_.search_start
                                 : offsets_.hash_start != UrlOffsets::npos ? offsets_.hash_start
                                                                           : out_.size();
    if (url_.host_type_ == HostType::none && !url_.opaque_path_ && path_end - path_start_ >= 2 &&
        out_[path_start_] == '/' && out_[path_start_ + 1] == '/') {
      out_.insert(path_start_, "/.");
      // The pathname begins after the prefix, so it is still "//x", while later offsets shift by
      // the two inserted characters.
      pathname_start += 2;
      if (offsets_.search_start != UrlOffsets::npos) offsets_.search_start += 2;
      if (offsets_.hash_start != UrlOffsets::npos) offsets_.hash_start += 2;
    }
    offsets_.pathname_start = static_cast<std::uint32_t>(pathname_start);
    // Last step: until here the Url has its text but not its offsets.
    url_.offsets_ = offsets_;
  }

  std::string_view in_;
  const Url* base_;
  Url url_;
  // Refers to the buffer inside url_, so whatever a state writes is already part of the result.
  std::string& out_ = url_.href_;
  UrlOffsets offsets_;
  // Where the path begins in out_. Each step that writes or copies the scheme or authority moves
  // it to the end of the buffer.
  std::size_t path_start_ = 0;
  std::uint32_t default_port_ = UrlOffsets::npos;
  bool special_ = false;
  bool file_ = false;
};

tl::expected<Url, ParseError> parse(std::string_view input, const Url* base) {
  // Checked before any work or allocation on the input.
  if (input.size() > kMaxInputLength) {
    return fail(ParseErrorKind::input_too_long, "input of " + std::to_string(input.size()) + " bytes");
  }
  // May hold the cleaned input, so it has to live until run() returns.
  std::string storage;
  const std::string_view cleaned = preprocess(input, storage);
  return UrlWriter(cleaned, base).run();
}

}  // namespace qv::url
