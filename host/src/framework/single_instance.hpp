#pragma once
// One running copy per profile folder, where the platform needs it: a later launch hands its request
// to the copy that runs and ends, so two processes never write one browser profile at once.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace qv::framework {

struct InstanceOptions {
  std::string name;         // the program's unique name, e.g. its identifier
  std::string data_folder;  // the profile folder; held by the running copy for its whole life
  std::string request;      // what this launch asks of a copy that already runs
  std::chrono::milliseconds answer_timeout{3000};  // how long a running copy has to answer
  // In the copy that runs, on the loop thread: a later launch's request.
  std::function<void(std::string_view request)> on_request;
};

enum class InstanceClaim {
  first,          // this process runs the program; later launches reach on_request
  handed_over,    // a running copy took the request; this process should end
  folder_in_use,  // another process holds the profile folder and did not take the request
};

// On the loop thread, before any window opens the profile. Error: the profile folder cannot be
// created, or its lock file not opened. Windows: always `first` (each launch is a process of its own
// there; the engine shares one browser process per profile folder by itself).
[[nodiscard]] tl::expected<InstanceClaim, std::string> claim_instance(const InstanceOptions& options);

}  // namespace qv::framework
