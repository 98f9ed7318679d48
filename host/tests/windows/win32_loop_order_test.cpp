// Test executable: work queued to the Win32 event loop runs on the loop thread, in the order queued,
// whether it comes from another thread or from the loop thread itself (which never runs it inline).
// Exit status 0 when all holds; otherwise a line on standard error and a non-zero status.

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/diagnostics.hpp"
#include "framework/platform.hpp"

namespace {

namespace backend = qv::framework::backend;

constexpr int kItemsPerThread = 500;
constexpr int kPosters = 2;

std::vector<std::vector<int>> g_seen(kPosters + 1);  // loop thread only

[[noreturn]] void fail(const std::string& why) {
  qv::base::write_plain_line(qv::base::Stream::err, why);
  std::exit(1);
}

void finish_when_complete() {
  for (const auto& items : g_seen) {
    if (static_cast<int>(items.size()) < kItemsPerThread) return;
  }
  for (std::size_t poster = 0; poster < g_seen.size(); ++poster) {
    for (int i = 0; i < kItemsPerThread; ++i) {
      if (g_seen[poster][i] != i) fail("poster " + std::to_string(poster) + ": item " + std::to_string(i) + " out of order");
    }
  }
  std::exit(0);
}

void record(int poster, int item) {
  if (!backend::on_loop_thread()) fail("queued work ran off the loop thread");
  g_seen[poster].push_back(item);
  finish_when_complete();
}

void post_items(int poster) {
  for (int i = 0; i < kItemsPerThread; ++i) {
    if (!backend::post_to_loop([poster, i] { record(poster, i); })) fail("the loop refused work");
  }
}

}  // namespace

int main() {
  if (auto ready = backend::initialise("uz.qorvelan.desktop.loop-order-test"); !ready) fail("initialise: " + ready.error());
  backend::run_loop([] {
    if (!backend::on_loop_thread()) fail("on_ready ran off the loop thread");
    for (int poster = 0; poster < kPosters; ++poster) {
      std::thread([poster] {
        if (backend::on_loop_thread()) fail("a worker thread claims to be the loop thread");
        post_items(poster);
      }).detach();
    }
    // Queued from the loop thread too: it must wait its turn, not run inside post_to_loop.
    post_items(kPosters);
    if (!g_seen[kPosters].empty()) fail("work queued on the loop thread ran inline");
  });
}
