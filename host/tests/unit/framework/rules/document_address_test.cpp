/*
 * Checks when two addresses name one document: they must match as text up to the fragment.
 */
#include "framework/rules/document_address.hpp"

#include <gtest/gtest.h>

namespace qv::framework {
namespace {

TEST(DocumentAddress, TheSameDocumentIgnoresOnlyTheFragment) {
  EXPECT_TRUE(same_document("https://qorvelan.uz/bilet?id=1", "https://qorvelan.uz/bilet?id=1"));
  EXPECT_TRUE(same_document("https://qorvelan.uz/bilet#a", "https://qorvelan.uz/bilet#b"));
  // An empty fragment is still a fragment and is ignored.
  EXPECT_TRUE(same_document("https://qorvelan.uz/bilet", "https://qorvelan.uz/bilet#"));
  EXPECT_FALSE(same_document("https://qorvelan.uz/bilet?id=1", "https://qorvelan.uz/bilet?id=2"));
  EXPECT_FALSE(same_document("https://qorvelan.uz/bilet", "https://qorvelan.uz/bilet/"));
  // Unlike a bare #, a bare ? makes a different address.
  EXPECT_FALSE(same_document("https://qorvelan.uz/bilet", "https://qorvelan.uz/bilet?"));
}

}  // namespace
}  // namespace qv::framework
