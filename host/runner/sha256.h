// SHA-256 (libsodium) of bytes given in pieces, as 64 lower-case hexadecimal digits: the check
// of a data part's file and the stored form of the access key.
#pragma once

#include <sodium.h>

#include <string>
#include <string_view>

class CZelSha256 {
 public:
  CZelSha256();
  void Add(std::string_view bytes);
  // The digest of everything added; the hash is then used up.
  std::string HexDigest();

 private:
  crypto_hash_sha256_state state_;
};

// The digest of `bytes` in one piece.
std::string Sha256Hex(std::string_view bytes);
