// The project file of the command-line host: the serializer tree of an in-memory store kept in
// a JSON file, sections and keys in the order written, protected values (the connection
// password) sealed with the key of a CZelSecretBox, never stored in the clear and never read
// from it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/project/secret_box.h"
#include "model/memory_serializer.h"

// A serializer with the semantics of CZelMemorySerializer (reopening keeps keys, a missing
// section read gives defaults, sub-sections in creation order) that loads from and saves to a
// project file:
//
//   {
//     "format": "zelmysqlphp project",
//     "version": 1,
//     "keys": { "Name": "text", "Count": 3, "UserPass": { "sealed": "base64" } },
//     "sections": { "Options": { "keys": { ... }, "sections": { ... } } }
//   }
class CZelJsonProjectStore : public CZelMemorySerializer {
 public:
  // `key_path` is the key file of protected values; empty means CZelSecretBox::DefaultKeyPath(),
  // looked up when first needed.
  explicit CZelJsonProjectStore(std::string key_path = "");
  ~CZelJsonProjectStore() override;

  // Replaces the whole tree by the one in the file, protected values opened. The file is
  // untrusted input: every failure of the JSON library, a nesting deeper than 64 levels
  // (refused before parsing), a number out of range, a file that is not a project file of this
  // version, a malformed tree, or a protected value that cannot be opened throws CZelHostError
  // naming the file; the tree is then as it was. REQUIRES: Depth() == 0.
  void Load(const std::string& path);
  // Writes the tree to `path` through a temporary file beside it that is renamed into place
  // (mode 0600). Protected values are sealed, making the key file on first use. Throws
  // CZelHostError naming the file; an existing file is then untouched.
  void Save(const std::string& path);
  // The text that Save writes (protected values sealed, so it differs from save to save).
  std::string ToJson();

  // As the in-memory store; but a protected value (`protect` 1, the connection password) that
  // the loaded file holds in the clear, not sealed, is refused: throws CZelHostError naming the
  // file, the key and its sections.
  ZelString ReadString(const ZelString& key, const ZelString& default_value, int protect) override;

 private:
  CZelSecretBox& Box();

  std::string key_path_;
  std::string path_;  // the file loaded last
  std::unique_ptr<CZelSecretBox> box_;
};
