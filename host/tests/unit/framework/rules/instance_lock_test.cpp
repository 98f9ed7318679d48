#include "framework/rules/instance_lock.hpp"

#include <gtest/gtest.h>

namespace qv::framework {
namespace {

TEST(SingleInstance, OnlyALockHeldElsewhereKeepsThisCopyOut) {
  EXPECT_EQ(claim_by_lock(FolderLock::taken), InstanceClaim::first);
  EXPECT_EQ(claim_by_lock(FolderLock::held_elsewhere), InstanceClaim::folder_in_use);
  // NFS without its lock manager, a FUSE home without locks: every start would stop otherwise.
  EXPECT_EQ(claim_by_lock(FolderLock::unavailable), InstanceClaim::first);
}

}  // namespace
}  // namespace qv::framework
