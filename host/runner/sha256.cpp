/*
 * Wraps libsodium's incremental SHA-256: the constructor starts the state, Add feeds it, and
 * HexDigest closes it.
 */
#include "host/runner/sha256.h"

CZelSha256::CZelSha256() { crypto_hash_sha256_init(&state_); }

void CZelSha256::Add(std::string_view bytes) {
  crypto_hash_sha256_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()),
                            bytes.size());
}

std::string CZelSha256::HexDigest() {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state_, digest);
  // Two digits for each of the 32 bytes and the null that sodium_bin2hex writes, which the
  // returned string leaves out.
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex, 2 * crypto_hash_sha256_BYTES);
}

std::string Sha256Hex(std::string_view bytes) {
  CZelSha256 hash;
  hash.Add(bytes);
  return hash.HexDigest();
}
