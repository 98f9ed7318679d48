/*
 * Loads JSON files of URL test cases and runs the cases against the parser. load_case_file mends
 * the text, then sorts the entries into URL cases and host cases. run_case parses one case,
 * compares its components with the expected ones and passes a parsed URL on to check_parsed for
 * structural and round-trip checks. Problems are collected as text, so one run can report several,
 * and an empty list means that the case passed.
 */
#include "support/url_cases.hpp"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "url/url.hpp"
#include "url/url_check.hpp"

namespace qv::url::cases {
namespace {

// These are both the keys looked up in the JSON and the names that component() knows. A name added
// here needs a branch there, or it compares against "<unknown component>".
constexpr const char* kComponents[] = {"href", "protocol", "username", "password", "host", "hostname",
                                       "port", "pathname", "search", "hash", "origin"};

// The published files come from a UTF-16 world and may hold lone surrogate escapes, which a
// browser turns into U+FFFD before parsing; do the same so the JSON reader accepts them.
std::string replace_lone_surrogates(const std::string& text) {
  auto hex4 = [&text](std::size_t i) -> long {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    return std::strtol(text.substr(i + 2, 4).c_str(), nullptr, 16);
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const long unit = hex4(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long next = hex4(i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 11;
      } else {
        out.append("\\uFFFD");
        i += 5;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out.append("\\uFFFD");
      i += 5;
    } else {
      out.append(text, i, 2);
      i += 1;
    }
  }
  return out;
}

// The parser sees exactly the input's bytes, so a read past the end shows up under sanitizers.
class ExactBuffer {
 public:
  // A std::string keeps a null after its bytes, which would hide a read one past the end; this
  // copy has none. Views of it are valid only while the object lives.
  explicit ExactBuffer(const std::string& s) : size_(s.size()), data_(new char[s.size()]) {
    if (size_ != 0) std::memcpy(data_.get(), s.data(), size_);
  }
  [[nodiscard]] std::string_view view() const noexcept { return {data_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

// For reports: control bytes become visible, so 0x1B prints as \x1b, while bytes from 0x80 up are
// left as they are.
std::string quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (b < 0x20 || b == 0x7F) {
      static constexpr char hex[] = "0123456789abcdef";
      out.append("\\x");
      out.push_back(hex[b >> 4]);
      out.push_back(hex[b & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

std::string component(const Url& url, std::string_view name) {
  if (name == "href") return std::string(url.href());
  if (name == "protocol") return std::string(url.protocol());
  if (name == "username") return std::string(url.username());
  if (name == "password") return std::string(url.password());
  if (name == "host") return std::string(url.host());
  if (name == "hostname") return std::string(url.hostname());
  if (name == "port") return std::string(url.port());
  if (name == "pathname") return std::string(url.pathname());
  if (name == "search") return std::string(url.search());
  if (name == "hash") return std::string(url.hash());
  if (name == "origin") return url.origin();
  return "<unknown component>";
}

// Parses input against an optional base, both from exact-size buffers.
tl::expected<Url, std::string> parse_with_base(const std::string& input, const std::optional<std::string>& base) {
  std::optional<Url> base_url;
  if (base) {
    // This buffer is gone before the input is parsed, so the base Url must own its text and not
    // point into it.
    const ExactBuffer base_bytes(*base);
    auto parsed_base = parse(base_bytes.view());
    // A base that fails makes the whole parse fail, so a case that expects failure passes on this
    // too. The prefix tells the two apart in a report.
    if (!parsed_base) return tl::unexpected("base failed to parse: " + describe(parsed_base.error()));
    base_url = std::move(*parsed_base);
  }
  const ExactBuffer bytes(input);
  auto url = parse(bytes.view(), base_url ? &*base_url : nullptr);
  if (!url) return tl::unexpected(describe(url.error()));
  return std::move(*url);
}

void check_parsed(const Url& url, std::vector<std::string>& problems) {
  if (auto ok = check_invariants(url); !ok) problems.push_back("invariant: " + ok.error());
  const std::string href(url.href());
  // An href is absolute, so it must parse without a base and come back byte for byte the same.
  auto again = parse_with_base(href, std::nullopt);
  if (!again) {
    problems.push_back("href does not parse again: " + again.error());
  } else if (again->href() != href) {
    problems.push_back("href changes when parsed again: " + quote(again->href()));
  }
}

}  // namespace

tl::expected<CaseFile, std::string> load_case_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return tl::unexpected("cannot open " + path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The last argument turns exceptions off; broken JSON then gives a discarded value, which the
  // next line tests.
  const nlohmann::json json = nlohmann::json::parse(replace_lone_surrogates(text), nullptr, false);
  if (json.is_discarded() || !json.is_array()) return tl::unexpected(path + " is not a JSON array");

  CaseFile cases;
  for (const auto& item : json) {
    // Bare strings between the cases are remarks, not tests.
    if (item.is_string()) continue;
    if (!item.is_object() || !item.contains("input") || !item["input"].is_string()) {
      return tl::unexpected(path + ": entry without a string 'input': " + item.dump());
    }
    // The "output" key alone marks a host case. When its value is not a string, such as null,
    // output stays empty and the case expects failure.
    if (item.contains("output")) {
      HostCase test{item["input"].get<std::string>(), std::nullopt};
      if (item["output"].is_string()) test.output = item["output"].get<std::string>();
      cases.host_cases.push_back(std::move(test));
      continue;
    }
    UrlCase test;
    test.input = item["input"].get<std::string>();
    if (item.contains("base") && item["base"].is_string()) test.base = item["base"].get<std::string>();
    test.failure = item.value("failure", false);
    if (!test.failure) {
      for (const char* name : kComponents) {
        if (item.contains(name) && item[name].is_string()) test.expected.emplace_back(name, item[name].get<std::string>());
      }
      // Such a case would compare no component and could pass without notice, so the whole file is
      // refused.
      if (test.expected.empty()) return tl::unexpected(path + ": case with neither failure nor expected values: " + item.dump());
    }
    cases.url_cases.push_back(std::move(test));
  }
  return cases;
}

std::vector<std::string> run_case(const UrlCase& test) {
  std::vector<std::string> problems;
  auto url = parse_with_base(test.input, test.base);
  if (test.failure) {
    if (url) problems.push_back("expected failure, got " + quote(url->href()));
    return problems;
  }
  if (!url) {
    problems.push_back("unexpected failure: " + url.error());
    return problems;
  }
  // Only components that the file gave are compared; an entry without "origin", for example,
  // leaves it untested.
  for (const auto& [name, want] : test.expected) {
    const std::string got = component(*url, name);
    if (got != want) problems.push_back(name + ": expected " + quote(want) + ", got " + quote(got));
  }
  check_parsed(*url, problems);
  return problems;
}

// Host cases are run the way the published harness runs them: as the host of "https://…/x".
std::vector<std::string> run_case(const HostCase& test) {
  std::vector<std::string> problems;
  auto url = parse_with_base("https://" + test.input + "/x", std::nullopt);
  if (!test.output) {
    if (url) problems.push_back("expected failure, got host " + quote(url->host()));
    return problems;
  }
  if (!url) {
    problems.push_back("unexpected failure: " + url.error());
    return problems;
  }
  const std::pair<std::string, std::string> expected[] = {
      {"host", *test.output}, {"hostname", *test.output}, {"pathname", "/x"}, {"href", "https://" + *test.output + "/x"}};
  for (const auto& [name, want] : expected) {
    const std::string got = component(*url, name);
    if (got != want) problems.push_back(name + ": expected " + quote(want) + ", got " + quote(got));
  }
  check_parsed(*url, problems);
  return problems;
}

std::string describe_case(const UrlCase& test) {
  std::string text = "input " + quote(test.input);
  text.append(" base ");
  // A missing base prints as bare null, which differs from a base whose text is "null", as that
  // one is quoted.
  text.append(test.base ? quote(*test.base) : "null");
  return text;
}

std::string describe_case(const HostCase& test) { return "host input " + quote(test.input); }

}  // namespace qv::url::cases
