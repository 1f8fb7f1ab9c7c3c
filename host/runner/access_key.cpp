/*
 * Draws random bytes through libsodium and spells them in hexadecimal; a conversion id is that
 * text alone, an access key also carries its SHA-256.
 */
#include "host/runner/access_key.h"

#include <sodium.h>

#include "host/base/host_error.h"
#include "host/runner/sha256.h"

namespace {

constexpr size_t kRandomBytes = 16;

std::string RandomHex() {
  if (sodium_init() < 0) throw CZelHostError("The cryptography library libsodium cannot start.");
  unsigned char bytes[kRandomBytes];
  randombytes_buf(bytes, sizeof bytes);
  // One character more for the NUL that sodium_bin2hex appends; the returned string omits it.
  char hex[2 * kRandomBytes + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  sodium_memzero(bytes, sizeof bytes);
  std::string text(hex, 2 * kRandomBytes);
  sodium_memzero(hex, sizeof hex);
  return text;
}

}  // namespace

ZelAccessKey NewAccessKey() {
  ZelAccessKey key;
  key.key = RandomHex();
  key.sha256 = Sha256Hex(key.key);
  return key;
}

std::string NewConversionId() { return RandomHex(); }
