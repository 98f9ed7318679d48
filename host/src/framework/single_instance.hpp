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

// How the lock on the profile folder went.
enum class FolderLock {
  taken,           // this process holds it
  held_elsewhere,  // another process holds it
  unavailable,     // the file system keeps no locks (NFS without its lock manager, some FUSE homes)
};

// What the lock decides where the session bus did not: a lock that cannot be had at all stops no
// start, since then it would stop every start; the bus name still keeps a second copy out where there
// is a bus.
[[nodiscard]] InstanceClaim claim_by_lock(FolderLock lock);

// The line (without the "[Qorvelan] " prefix) that says once that the profile runs without its lock.
[[nodiscard]] std::string lock_unavailable_line(std::string_view lock_path, std::string_view why);

// On the loop thread, before any window opens the profile. Error: the profile folder cannot be
// created, or its lock file not opened. Windows: always `first` (each launch is a process of its own
// there; the engine shares one browser process per profile folder by itself).
[[nodiscard]] tl::expected<InstanceClaim, std::string> claim_instance(const InstanceOptions& options);

}  // namespace qv::framework
