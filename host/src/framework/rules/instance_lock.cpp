/*
 * Maps the outcome of the folder lock to a claim and words the line for a lock that cannot be had.
 */
#include "framework/rules/instance_lock.hpp"

namespace qv::framework {

InstanceClaim claim_by_lock(FolderLock lock) {
  switch (lock) {
    case FolderLock::taken:
    case FolderLock::unavailable:
      return InstanceClaim::first;
    case FolderLock::held_elsewhere:
      return InstanceClaim::folder_in_use;
  }
  // Reached only by a value outside the enumeration, which does not count as first.
  return InstanceClaim::folder_in_use;
}

std::string lock_unavailable_line(std::string_view lock_path, std::string_view why) {
  return "cannot lock " + std::string(lock_path) + ": " + std::string(why) +
         "; running without the profile lock (the session bus alone keeps a second copy out)";
}

}  // namespace qv::framework
