/*
 * Seals and opens short texts with a symmetric key that is read from a key file on first use and
 * then kept in the object. Seal and Open both go through LoadKey, which does its work once and
 * leaves the key in key_ for later calls. Only sealing may make a missing key file; opening treats
 * one as an error. A sealed text carries its own nonce, so opening it needs nothing but the key.
 */
#include "host/project/secret_box.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/base/host_error.h"
#include "host/base/sentence_text.h"

namespace {

constexpr size_t kKeyTextSize = crypto_secretbox_KEYBYTES * 2;  // hexadecimal

// Creates the missing folders of `folder`, each readable by its owner only.
void MakeFolders(const std::filesystem::path& folder, const std::string& key_path) {
  // The recursion ends at the first folder that exists, or at the empty parent of a relative path,
  // so folders are made from the outermost inwards.
  if (folder.empty() || std::filesystem::exists(folder)) return;
  MakeFolders(folder.parent_path(), key_path);
  // EEXIST is accepted because another process may make the folder between the check above and
  // this call.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw CZelHostError("The folder of the key file " + Quoted(key_path) +
                        " cannot be made: " + ErrnoReason(errno) + ".");
  }
}

}  // namespace

std::string CZelSecretBox::DefaultKeyPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  // A variable that is set but empty counts as unset.
  if (config && *config) {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      throw CZelHostError(
          "No folder for the key file of protected values is known: neither XDG_CONFIG_HOME nor "
          "HOME is set.");
    }
    base = std::filesystem::path(home) / ".config";
  }
  return (base / "zelmysqlphp" / "project.key").string();
}

CZelSecretBox::CZelSecretBox(std::string key_path) : key_path_(std::move(key_path)) {
  // sodium_init returns 1 when the library is already initialised, so a second box is no failure;
  // only a negative result is.
  if (sodium_init() < 0) throw CZelHostError("The cryptography library libsodium cannot start.");
}

CZelSecretBox::~CZelSecretBox() { sodium_memzero(key_, sizeof key_); }

void CZelSecretBox::LoadKey(bool create) {
  if (loaded_) return;
  // O_NOFOLLOW makes the open fail when the key file itself is a symbolic link.
  int fd = ::open(key_path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // Only a missing file leads to a new key; any other failure, such as a denied permission, goes
  // on to the error below, so an existing key is not replaced.
  if (fd < 0 && errno == ENOENT && create) {
    std::filesystem::path folder = std::filesystem::path(key_path_).parent_path();
    MakeFolders(folder, key_path_);
    // The key is written whole under a temporary name and linked into place, so that no
    // reader sees half a key and two first uses at once agree on one key.
    std::string temp =
        ((folder.empty() ? std::filesystem::path(".") : folder) / ".project.key.XXXXXX").string();
    int out = ::mkstemp(temp.data());
    if (out < 0) {
      throw CZelHostError("The key file " + Quoted(key_path_) +
                          " cannot be made: " + ErrnoReason(errno) + ".");
    }
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    char text[kKeyTextSize + 1];
    sodium_bin2hex(text, sizeof text, key, sizeof key);
    sodium_memzero(key, sizeof key);
    std::string line = std::string(text, kKeyTextSize) + "\n";
    sodium_memzero(text, sizeof text);
    bool written = ::write(out, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                   ::fsync(out) == 0;
    // Saved at once, since the calls that follow may change errno.
    int error = errno;
    sodium_memzero(line.data(), line.size());
    ::close(out);
    // link does not overwrite: if another process has placed its key first, EEXIST counts as
    // success and the open below reads that key instead of this one.
    if (!written || (::link(temp.c_str(), key_path_.c_str()) != 0 && errno != EEXIST)) {
      if (written) error = errno;
      ::unlink(temp.c_str());
      throw CZelHostError("The key file " + Quoted(key_path_) +
                          " cannot be made: " + ErrnoReason(error) + ".");
    }
    ::unlink(temp.c_str());
    fd = ::open(key_path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT) {
      throw CZelHostError("The key file " + Quoted(key_path_) +
                          " of the protected values does not exist.");
    }
    throw CZelHostError("The key file " + Quoted(key_path_) +
                        " cannot be read: " + ErrnoReason(error) + ".");
  }
  struct stat info {};
  // Checking the open descriptor rather than the path ensures that the file examined is the one
  // read, even if the path is replaced meanwhile.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw CZelHostError("The key file " + Quoted(key_path_) + " is not a regular file.");
  }
  // The mask covers all group and other permissions: 0640 & 077 leaves 040 and is refused, while
  // 0600 leaves 0.
  if ((info.st_mode & 077) != 0 || info.st_uid != ::geteuid()) {
    ::close(fd);
    throw CZelHostError("The key file " + Quoted(key_path_) +
                        " may be read by other users; it must belong to you with mode 0600.");
  }
  // Two bytes more than the 64 digits leave room for LF or CR LF, and let a file with further
  // digits be seen as too long.
  char text[kKeyTextSize + 2] = {};
  ssize_t got = ::read(fd, text, sizeof text);
  ::close(fd);
  size_t length = got > 0 ? static_cast<size_t>(got) : 0;
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
  size_t key_length = 0;
  bool valid =
      length == kKeyTextSize &&
      sodium_hex2bin(key_, sizeof key_, text, length, nullptr, &key_length, nullptr) == 0 &&
      key_length == sizeof key_;
  sodium_memzero(text, sizeof text);
  if (!valid) {
    // The decoding may have filled part of key_ before failing; loaded_ stays false, so the next
    // call reads the file again.
    sodium_memzero(key_, sizeof key_);
    throw CZelHostError("The key file " + Quoted(key_path_) + " does not hold a key.");
  }
  loaded_ = true;
}

std::string CZelSecretBox::Seal(std::string_view plain) {
  LoadKey(true);
  // Laid out as nonce (24 bytes), tag (16) and ciphertext, which is as long as the plain text: 3
  // bytes of text give 43.
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                 plain.size());
  unsigned char* nonce = box.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                        key_);
  std::string text(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), box.data(), box.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts a terminating NUL, which is cut off here: 43 bytes encode to 60
  // characters in a buffer of 61.
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::string CZelSecretBox::Open(std::string_view sealed) {
  // A newly made key could not open a value sealed earlier, so a missing file is an error here.
  LoadKey(false);
  std::vector<unsigned char> box(sealed.size() + 1);  // never empty: libsodium wants a buffer
  size_t box_length = 0;
  if (sealed.empty() ||
      sodium_base642bin(box.data(), box.size(), sealed.data(), sealed.size(), nullptr, &box_length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      box_length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    throw CZelHostError("A protected value is damaged: it is not a sealed text.");
  }
  // Cannot wrap below zero, as anything shorter than 40 bytes was refused above; exactly 40 is a
  // sealed empty text.
  size_t plain_length = box_length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
  std::string plain(plain_length, '\0');
  // The tag is verified as part of opening, so a wrong key or a changed byte yields an error and
  // not garbled text.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 box.data() + crypto_secretbox_NONCEBYTES,
                                 box_length - crypto_secretbox_NONCEBYTES, box.data(), key_) != 0) {
    throw CZelHostError("A protected value cannot be opened with the key file " +
                        Quoted(key_path_) +
                        ": the key is not the one it was sealed with, or the "
                        "value was altered.");
  }
  return plain;
}
