// Protection of secret values in the project file: each is sealed with libsodium's secretbox
// (XSalsa20-Poly1305, a random nonce per value) under a 32-byte key kept in a key file that
// only its owner can read, created on first use.
#pragma once

#include <sodium.h>

#include <string>
#include <string_view>

class CZelSecretBox {
 public:
  // The key file in the user's configuration folder: $XDG_CONFIG_HOME/zelmysqlphp/project.key,
  // or $HOME/.config/zelmysqlphp/project.key. Throws CZelHostError when neither is set.
  static std::string DefaultKeyPath();

  // `key_path` is the key file; nothing is read or created before the first Seal or Open.
  // Throws CZelHostError when libsodium cannot start.
  explicit CZelSecretBox(std::string key_path);
  CZelSecretBox(const CZelSecretBox&) = delete;
  CZelSecretBox& operator=(const CZelSecretBox&) = delete;
  // Wipes the key from memory.
  ~CZelSecretBox();

  // The sealed text of `plain`: base64 of nonce and ciphertext. Creates the key file (mode
  // 0600, its folder 0700 when made here) if it does not exist. Throws CZelHostError naming the
  // key file when it cannot be made or read, or when others can read it.
  std::string Seal(std::string_view plain);
  // The plain text of a sealed text. Throws CZelHostError when the key file is missing or
  // unreadable, the key is not the one the text was sealed with, or the text was altered.
  std::string Open(std::string_view sealed);

  const std::string& KeyPath() const { return key_path_; }

 private:
  // Loads the key, making the key file first when `create` is set and it does not exist.
  void LoadKey(bool create);

  std::string key_path_;
  bool loaded_ = false;
  unsigned char key_[crypto_secretbox_KEYBYTES] = {};
};
