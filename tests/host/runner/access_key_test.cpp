/*
 * Checks the form and uniqueness of generated access keys and conversion ids, and the SHA-256 code
 * their stored hashes rely on.
 */
#include "host/runner/access_key.h"

#include <gtest/gtest.h>

#include <set>

#include "host/runner/sha256.h"

namespace {

bool LowerHex(const std::string& text, size_t size) {
  if (text.size() != size) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

TEST(AccessKeyTest, KeysAndIdsAreRandomHexAndOnlyTheKeysHashIsKept) {
  // Keys and ids share one set, so all 40 values of the 20 rounds must differ, also across the two
  // kinds.
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    ZelAccessKey key = NewAccessKey();
    EXPECT_TRUE(LowerHex(key.key, 32)) << key.key;
    EXPECT_TRUE(LowerHex(key.sha256, 64)) << key.sha256;
    EXPECT_EQ(key.sha256, Sha256Hex(key.key));
    std::string id = NewConversionId();
    EXPECT_TRUE(LowerHex(id, 32)) << id;
    EXPECT_TRUE(seen.insert(key.key).second);
    EXPECT_TRUE(seen.insert(id).second);
  }
}

TEST(AccessKeyTest, Sha256MatchesTheStandardsVectors) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Adding "a" and then "bc" must give the published digest of "abc", so splitting the input
  // changes nothing.
  CZelSha256 pieces;
  pieces.Add("a");
  pieces.Add("bc");
  EXPECT_EQ(pieces.HexDigest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
