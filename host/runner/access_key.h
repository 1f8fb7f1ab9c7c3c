// The secrets of one conversion: the access key that a web request must carry (printed once,
// stored in the runner only as its SHA-256) and the conversion's id, which names its progress
// on the server and its data parts. Both 16 random bytes from libsodium, in 32 lower-case
// hexadecimal digits.
#pragma once

#include <string>

struct ZelAccessKey {
  std::string key;     // 32 hexadecimal digits
  std::string sha256;  // of the key's 32 ASCII characters, 64 hexadecimal digits
};

// A new key. Throws CZelHostError when libsodium cannot start.
ZelAccessKey NewAccessKey();
// A new conversion id, different for every conversion. Throws as NewAccessKey.
std::string NewConversionId();
