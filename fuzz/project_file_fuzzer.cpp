// The project file over any file content: CZelJsonProjectStore::Load either refuses the file
// with a sentence (CZelHostError) or takes it, and then what it saves loads again as the same
// tree. Protected values are opened with a fixed key, so that sealed values of the corpus open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "host/base/host_error.h"
#include "host/project/json_project_store.h"

namespace {

using Section = CZelMemorySerializer::Section;

// The key of the corpus's sealed values (hexadecimal, as the key file holds it).
constexpr const char* kKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n";

// A private folder for the run with the key file, and the paths of the files read.
struct Folder {
  Folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zel-project-fuzz-XXXXXX";
    ZEL_FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    path = pattern;
    key = path + "/project.key";
    int fd = ::open(key.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ZEL_FUZZ_CHECK(fd >= 0);
    ZEL_FUZZ_CHECK(::write(fd, kKey, std::strlen(kKey)) == static_cast<ssize_t>(std::strlen(kKey)));
    ::close(fd);
    input = path + "/input.zelproj";
    saved = path + "/saved.zelproj";
  }
  ~Folder() {
    ::unlink(input.c_str());
    ::unlink(saved.c_str());
    ::unlink(key.c_str());
    ::rmdir(path.c_str());
  }

  std::string path, key, input, saved;
};

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ZEL_FUZZ_CHECK(file != nullptr);
  ZEL_FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
  ZEL_FUZZ_CHECK(std::fclose(file) == 0);
}

bool SameTree(const Section& a, const Section& b) {
  if (a.name != b.name || a.entries.size() != b.entries.size() ||
      a.children.size() != b.children.size()) {
    return false;
  }
  for (size_t i = 0; i < a.entries.size(); ++i) {
    if (a.entries[i].key != b.entries[i].key || a.entries[i].value != b.entries[i].value ||
        a.entries[i].is_protected != b.entries[i].is_protected) {
      return false;
    }
  }
  for (size_t i = 0; i < a.children.size(); ++i) {
    if (!SameTree(*a.children[i], *b.children[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folder folder;  // removed at exit
  WriteFile(folder.input, data, size);
  CZelJsonProjectStore store(folder.key);
  try {
    store.Load(folder.input);
  } catch (const CZelHostError& error) {
    std::string sentence = error.what();
    ZEL_FUZZ_CHECK(!sentence.empty() && sentence.back() == '.');
    ZEL_FUZZ_CHECK(zel::IsValidUtf8(sentence));
    return 0;
  }
  std::string text = store.ToJson();
  WriteFile(folder.saved, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  CZelJsonProjectStore again(folder.key);
  again.Load(folder.saved);  // a file it wrote itself must load: no catch
  ZEL_FUZZ_CHECK(SameTree(store.Root(), again.Root()));
  return 0;
}
