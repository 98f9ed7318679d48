// bench_url_parse CORPUS.json: times our URL parser over a corpus of [input, base or null, accepted]
// entries and prints one JSON line: {"all_ns":…, "accepted_ns":…, "urls":…}.
// Each URL is parsed from its text, with its base parsed from text too, as `new URL(input, base)` does.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "url/url.hpp"

namespace {

struct Entry {
  std::string input;
  std::optional<std::string> base;
  bool accepted;  // whether the reference parser accepted it
};

std::vector<Entry> load(const char* path) {
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  std::vector<Entry> entries;
  if (json.is_discarded() || !json.is_array()) return entries;
  for (const auto& item : json) {
    Entry e{item[0].get<std::string>(), std::nullopt, item[2].get<bool>()};
    if (item[1].is_string()) e.base = item[1].get<std::string>();
    entries.push_back(std::move(e));
  }
  return entries;
}

// Parses every entry once; returns a value that depends on every result so nothing is skipped.
std::size_t parse_all(const std::vector<const Entry*>& entries) {
  std::size_t sink = 0;
  for (const Entry* e : entries) {
    if (e->base) {
      auto base = qv::url::parse(*e->base);
      if (!base) continue;
      auto url = qv::url::parse(e->input, &*base);
      sink += url ? url->href().size() : 1;
    } else {
      auto url = qv::url::parse(e->input);
      sink += url ? url->href().size() : 1;
    }
  }
  return sink;
}

// Best of several rounds, in nanoseconds per entry.
double time_per_url(const std::vector<const Entry*>& entries, std::size_t& sink) {
  using clock = std::chrono::steady_clock;
  constexpr int kWarmup = 3;
  constexpr int kRounds = 25;
  for (int i = 0; i < kWarmup; ++i) sink += parse_all(entries);
  double best = 1e300;
  for (int i = 0; i < kRounds; ++i) {
    const auto start = clock::now();
    sink += parse_all(entries);
    const std::chrono::duration<double, std::nano> elapsed = clock::now() - start;
    best = std::min(best, elapsed.count());
  }
  return best / static_cast<double>(entries.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_url_parse CORPUS.json\n");
    return 2;
  }
  const std::vector<Entry> entries = load(argv[1]);
  if (entries.empty()) {
    std::fprintf(stderr, "bench_url_parse: no entries in %s\n", argv[1]);
    return 2;
  }
  std::vector<const Entry*> all;
  std::vector<const Entry*> accepted;
  for (const Entry& e : entries) {
    all.push_back(&e);
    if (e.accepted) accepted.push_back(&e);
  }
  std::size_t sink = 0;
  const double all_ns = time_per_url(all, sink);
  const double accepted_ns = time_per_url(accepted, sink);
  std::printf("{\"all_ns\": %.1f, \"accepted_ns\": %.1f, \"urls\": %zu, \"accepted\": %zu, \"sink\": %zu}\n", all_ns,
              accepted_ns, all.size(), accepted.size(), sink);
  return 0;
}
