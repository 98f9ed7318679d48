#pragma once
// Where the session bus did not settle which copy runs, the lock on the profile folder does.

#include <string>
#include <string_view>

#include "framework/single_instance.hpp"

namespace qv::framework {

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

}  // namespace qv::framework
