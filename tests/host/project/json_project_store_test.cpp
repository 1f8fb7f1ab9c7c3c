#include "host/project/json_project_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "host/base/host_error.h"
#include "host_test_util.h"

namespace {

// The heap allocations of this test binary while AllocationsOf runs its work: a count of that
// work which neither the clock nor the machine changes. operator new is replaced for the whole
// binary; outside AllocationsOf it only allocates.
std::atomic<bool> counting{false};
std::atomic<long long> allocations{0};
std::atomic<long long> allocated_bytes{0};

}  // namespace

void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    allocated_bytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// The form without exceptions too (std::stable_sort's buffer takes it), so that every pointer the
// replaced operator delete frees came from malloc().
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// GCC takes the free() of a pointer that it saw come from operator new for a mismatch; here the
// replaced operator new gave it with malloc().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

struct Allocations {
  long long count = 0;
  long long bytes = 0;
};

template <typename Work>
Allocations AllocationsOf(Work&& work) {
  allocations = 0;
  allocated_bytes = 0;
  counting = true;
  work();
  counting = false;
  return Allocations{allocations.load(), allocated_bytes.load()};
}

using zeltest::ReadFile;
using zeltest::TempDir;
using zeltest::WriteFile;

// A save as the infos make one: a project with a connection password and two tables.
void WriteProject(CZelSerializer& s) {
  // The second argument lets OpenSection create the section; with 0 it only opens one that exists.
  // Each open needs its CloseSection, or the next section would land inside this one.
  s.OpenSection(u"Options", 1);
  s.WriteInt(u"Version", 3);
  // Quotes and a line break must be escaped in JSON, and the last character takes two UTF-16
  // units, so the round trip tests the escaping and the conversion to UTF-8 too.
  s.WriteString(u"Title", u"Caf\u00e9 \"Z\"\nline two \U0001F600", 0);
  s.CloseSection();
  s.OpenSection(u"Common", 1);
  s.WriteString(u"DatabaseName", u"shop", 0);
  // The last argument, 1, marks the value as protected: it is sealed when saved and must be read
  // with the same mark.
  s.WriteString(u"UserPass", u"s3cr\u00e9t-pass", 1);
  s.WriteInt(u"Port", -1);
  s.CloseSection();
  s.OpenSection(u"Table2", 1);  // sub-sections stay in creation order, not name order
  s.WriteString(u"Name", u"b", 0);
  s.OpenSection(u"Field1", 1);
  s.WriteInt(u"Selected", 1);
  s.CloseSection();
  s.CloseSection();
  s.OpenSection(u"Table1", 1);
  s.WriteString(u"Name", u"a", 0);
  s.CloseSection();
  // The section exists, so "Extra" joins its keys. A second "Options" would show in the section
  // names that the round trip test compares.
  s.OpenSection(u"Options", 0);  // a derived class adding to its base's section
  s.WriteInt(u"Extra", 7);
  s.CloseSection();
}

TEST(JsonProjectStoreTest, RoundTripsTheWholeTree) {
  TempDir dir;
  CZelJsonProjectStore store(dir.Path("project.key"));
  WriteProject(store);
  std::string path = dir.Path("shop.zelproject");
  store.Save(path);

  // A new store shares nothing with the first but the key file, without which the password could
  // not be unsealed.
  CZelJsonProjectStore loaded(dir.Path("project.key"));
  loaded.Load(path);
  EXPECT_EQ(loaded.Dump(), store.Dump());
  std::string again = dir.Path("again.zelproject");
  // Saving the loaded tree again shows that loading keeps all that a save needs, the protected
  // mark included.
  loaded.Save(again);
  CZelJsonProjectStore reloaded(dir.Path("project.key"));
  reloaded.Load(again);
  EXPECT_EQ(reloaded.Dump(), store.Dump());

  // Reading behaves as the in-memory store does.
  EXPECT_EQ(loaded.GetSectionNames(),
            (std::vector<ZelString>{u"Options", u"Common", u"Table2", u"Table1"}));
  loaded.OpenSection(u"Common", 0);
  EXPECT_EQ(loaded.ReadString(u"UserPass", u"", 1), u"s3cr\u00e9t-pass");
  EXPECT_EQ(loaded.ReadInt(u"Port", 0), -1);
  // A missing key gives the caller's default, not an error.
  EXPECT_EQ(loaded.ReadInt(u"Missing", 42), 42);
  loaded.CloseSection();
  // Opening a missing section with 0 is allowed: reads inside give their defaults, and the close
  // is still needed.
  loaded.OpenSection(u"Nothing", 0);
  EXPECT_EQ(loaded.ReadString(u"Name", u"default", 0), u"default");
  loaded.CloseSection();
  // Reading must not have created the section as a side effect.
  EXPECT_EQ(loaded.SectionExists(u"Nothing"), 0);
}

// The names are written against the alphabet, Zeta before Alpha, S2 before S1 and b before a, so a
// JSON object that sorts its keys would fail the comparison.
TEST(JsonProjectStoreTest, WritesSectionsAndKeysInWrittenOrder) {
  TempDir dir;
  CZelJsonProjectStore store(dir.Path("project.key"));
  store.WriteString(u"Zeta", u"z", 0);
  store.WriteInt(u"Alpha", 1);
  store.OpenSection(u"S2", 1);
  store.WriteInt(u"b", 2);
  store.WriteInt(u"a", 1);
  store.CloseSection();
  store.OpenSection(u"S1", 1);
  store.CloseSection();
  // The whole text is compared, indentation included. An empty section is "{}", without empty
  // "keys" or "sections" entries.
  EXPECT_EQ(store.ToJson(),
            "{\n"
            "  \"format\": \"zelmysqlphp project\",\n"
            "  \"version\": 1,\n"
            "  \"keys\": {\n"
            "    \"Zeta\": \"z\",\n"
            "    \"Alpha\": 1\n"
            "  },\n"
            "  \"sections\": {\n"
            "    \"S2\": {\n"
            "      \"keys\": {\n"
            "        \"b\": 2,\n"
            "        \"a\": 1\n"
            "      }\n"
            "    },\n"
            "    \"S1\": {}\n"
            "  }\n"
            "}\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("project.key")));  // no secret, no key
}

TEST(JsonProjectStoreTest, NeverStoresProtectedValuesInTheClear) {
  TempDir dir;
  // None of these folders exists yet, so the store has to make them along with the key.
  std::string key_path = dir.Path("conf/zelmysqlphp/project.key");
  CZelJsonProjectStore store(key_path);
  WriteProject(store);
  std::string path = dir.Path("p.json");
  store.Save(path);
  std::string text = ReadFile(path);
  // Only the ASCII start of the password is searched for, so no way of encoding the later accented
  // letter could hide it.
  EXPECT_EQ(text.find("s3cr"), std::string::npos);
  // The ten spaces follow from the nesting, two for each level: "sections", "Common", "keys",
  // "UserPass", "sealed".
  EXPECT_NE(text.find("\"UserPass\": {\n          \"sealed\": \""), std::string::npos) << text;
  EXPECT_NE(text.find("\"DatabaseName\": \"shop\""), std::string::npos);
  // Only the owner may read or write the project and the key; the key's folder is closed to others
  // as well.
  EXPECT_EQ(zeltest::FileMode(path), 0600u);
  EXPECT_EQ(zeltest::FileMode(key_path), 0600u);
  EXPECT_EQ(zeltest::FileMode(dir.Path("conf/zelmysqlphp")), 0700u);
}

TEST(JsonProjectStoreTest, ProtectedValueWithoutItsKeyIsAnError) {
  TempDir dir;
  CZelJsonProjectStore store(dir.Path("a.key"));
  WriteProject(store);
  std::string path = dir.Path("p.json");
  store.Save(path);

  CZelJsonProjectStore other(dir.Path("missing.key"));
  other.OpenSection(u"Kept", 1);
  other.CloseSection();
  try {
    other.Load(path);
    FAIL() << "no error";
  } catch (const CZelHostError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The protected value of the key \"UserPass\" of the section \"Common\" in the "
              "project file \"" +
                  path + "\" cannot be read. The key file \"" + dir.Path("missing.key") +
                  "\" of the protected values does not exist.");
  }
  EXPECT_EQ(other.Dump(), "[Kept]\n");  // the tree is as it was
}

TEST(JsonProjectStoreTest, ReportsFilesItCannotLoad) {
  TempDir dir;
  // The message is the part of the sentence that follows the quoted path; where the exact byte
  // does not matter, it stops before the number.
  struct Case {
    const char* content;
    const char* message;
  };
  // Bytes are counted from 1: in "{ not json" the "n" could begin null, so the "o" at byte 4 is
  // the first wrong one. 3000000000 lies above 2147483647, the largest signed 32-bit number. The
  // version 18446744073709551615 fits only an unsigned 64-bit number and -1 only a signed one, and
  // both must be printed as they stand. 1.0 is no integer, so it counts as no version.
  for (Case c : {
           Case{"{ not json", "is not valid JSON (at byte 4)."},
           Case{"[]", "is not a zelmysqlphp project file."},
           Case{"{\"format\": \"other\", \"version\": 1}", "is not a zelmysqlphp project file."},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": 2}",
                "has version 2, which this zelmysqlphp does not read."},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": 1, \"keys\": {\"a\": 1.5}}",
                "is malformed: the key \"a\" of the file holds neither a number, a text nor a "
                "sealed text."},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": 1, \"keys\": "
                "{\"a\": 3000000000}}",
                "is malformed: the key \"a\" of the file holds a number beyond 32 bits."},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": 1, \"sections\": "
                "{\"S\": {\"sections\": {\"T\": []}}}}",
                "is malformed: the section \"T\" of the section \"S\" is not an object."},
           // Every failure of the JSON library is a sentence, none an exception of its own.
           Case{"{\"format\": 1e999}", "holds a number too large to read (at byte 16)."},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": 1, \"keys\": "
                "{\"a\": -1e400}}",
                "holds a number too large to read"},
           Case{"", "is not valid JSON (at byte 1)."},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": 1} trailing",
                "is not valid JSON (at byte "},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": 1, \"keys\": "
                "{\"a\": \"\xFF\"}}",
                "is not valid JSON (at byte "},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": 18446744073709551615}",
                "has version 18446744073709551615, which this zelmysqlphp does not read."},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": -1}",
                "has version -1, which this zelmysqlphp does not read."},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": 1.0}",
                "is malformed: it has no version."},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": 1, \"keys\": "
                "{\"a\": 1, \"b\": 2, \"a\": 3}}",
                "is malformed: the keys of the file hold the key \"a\" twice."},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": 1, \"sections\": "
                "{\"S\": {}, \"S\": {}}}",
                "is malformed: the sections of the file hold the section \"S\" twice."},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": 1, \"other\": 1}",
                "is malformed: the file holds the unknown entry \"other\"."},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": 1, \"keys\": "
                "{\"a\": [1]}}",
                "is malformed: the key \"a\" of the file holds neither a number, a text nor a "
                "sealed text."},
           Case{"{\"format\": \"zelmysqlphp project\", \"version\": 1, \"keys\": "
                "{\"a\": {\"sealed\": 5}}}",
                "is malformed: the key \"a\" of the file holds neither a number, a text nor a "
                "sealed text."},
       }) {
    std::string path = dir.Path("bad.json");
    WriteFile(path, c.content);
    // A new store for each case, so that nothing left by one load can affect the next; the file is
    // simply overwritten.
    CZelJsonProjectStore store(dir.Path("k.key"));
    try {
      store.Load(path);
      FAIL() << c.content;
    } catch (const CZelHostError& error) {
      std::string what = error.what();
      // The search text begins with the quoted path, so the message must follow it directly.
      EXPECT_NE(what.find(std::string(" \"") + path + "\" " + c.message), std::string::npos)
          << what;
    }
  }
  CZelJsonProjectStore store(dir.Path("k.key"));
  EXPECT_THROW(store.Load(dir.Path("absent.json")), CZelHostError);
}

// A file of nested sections, `depth` of them, each holding the next.
std::string NestedSections(size_t depth) {
  // Each pass opens a section and its "sections" object, and the second loop closes both. Depth 1
  // gives {"S": {"sections": {}}} as the value of the outer "sections"; the return adds the last
  // brace.
  std::string text = "{\"format\": \"zelmysqlphp project\", \"version\": 1, \"sections\": ";
  text.reserve(depth * 20 + 100);
  for (size_t i = 0; i < depth; ++i) text += "{\"S\": {\"sections\": ";
  text += "{}";
  for (size_t i = 0; i < depth; ++i) text += "}}";
  return text + "}";
}

TEST(JsonProjectStoreTest, RefusesANestingDeeperThanTheFormatNeeds) {
  TempDir dir;
  std::string path = dir.Path("deep.json");
  // 20,000 levels of sections (390 kB), 40,000 levels of JSON: refused at once, no crash.
  std::string deep = NestedSections(20000);
  EXPECT_GT(deep.size(), 390000u);
  CZelJsonProjectStore store(dir.Path("k.key"));
  store.OpenSection(u"Kept", 1);
  store.CloseSection();
  // At once: the reader stops at the limit, so the work does not grow with the levels past it.
  // A reader that went on would make a node for each of the 40,000 levels; 50 sections in each
  // other (101 levels) are refused as well, with as much work.
  WriteFile(path, NestedSections(50));
  const Allocations shallow = AllocationsOf([&] { EXPECT_THROW(store.Load(path), CZelHostError); });
  WriteFile(path, deep);
  const Allocations refused = AllocationsOf([&] {
    try {
      store.Load(path);
      ADD_FAILURE() << "no error";
    } catch (const CZelHostError& error) {
      EXPECT_EQ(std::string(error.what()),
                "The project file \"" + path +
                    "\" is malformed: it nests objects and arrays deeper than 64 levels.");
    }
  });
  EXPECT_LT(refused.count, 2 * shallow.count)
      << refused.count << " allocations for 40,000 levels, " << shallow.count << " for 101";
  EXPECT_EQ(store.Dump(), "[Kept]\n");

  // Arrays count as well, and so does a nesting that is no project file at all.
  WriteFile(path, std::string(20000, '[') + std::string(20000, ']'));
  EXPECT_THROW(store.Load(path), CZelHostError);

  // 64 levels load: 31 sections in each other (1 + 2 * 31 = 63 levels); 32 do not.
  WriteFile(path, NestedSections(31));
  store.Load(path);
  std::string dump = store.Dump();
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 31);
  WriteFile(path, NestedSections(32));
  EXPECT_THROW(store.Load(path), CZelHostError);
}

// A file of `count` keys whose names are too long to live inside a string's own bytes, so that
// each key costs allocations of its own.
std::string WideKeys(int count) {
  std::string text = "{\"format\": \"zelmysqlphp project\", \"version\": 1, \"keys\": {";
  for (int i = 0; i < count; ++i) {
    if (i) text += ",";
    text += "\"key_with_a_long_name_" + std::to_string(i) + "\": " + std::to_string(i);
  }
  return text + "}}";
}

TEST(JsonProjectStoreTest, ReadsManyKeysInLinearTime) {
  TempDir dir;
  std::string path = dir.Path("wide.json");
  const int count = 50000;
  CZelJsonProjectStore store(dir.Path("k.key"));
  // Linear: twice the keys cost twice the allocations and bytes, not more (a reader that copied
  // the keys read so far for each new one would cost their square).
  WriteFile(path, WideKeys(count / 2));
  const Allocations half = AllocationsOf([&] { store.Load(path); });
  WriteFile(path, WideKeys(count));
  const Allocations whole = AllocationsOf([&] { store.Load(path); });
  EXPECT_GT(half.count, count / 2) << "the names should cost allocations of their own";
  EXPECT_LE(whole.count, 2 * half.count + 100) << half.count << " for half the keys";
  EXPECT_LE(whole.bytes, 2 * half.bytes + half.bytes / 10) << half.bytes << " for half the keys";
  ASSERT_EQ(store.Root().entries.size(), static_cast<size_t>(count));
  EXPECT_EQ(store.Root().entries.back().key, u"key_with_a_long_name_49999");
  EXPECT_EQ(store.ReadInt(u"key_with_a_long_name_49999", 0), 49999);
}

TEST(JsonProjectStoreTest, RefusesAProtectedValueInTheClear) {
  TempDir dir;
  std::string path = dir.Path("clear.json");
  WriteFile(path,
            "{\"format\": \"zelmysqlphp project\", \"version\": 1, \"sections\": {\"Connection\": "
            "{\"sections\": {\"Common\": {\"keys\": {\"UserName\": \"shop\", \"UserPass\": "
            "\"hunter2\", \"Other\": 5}}}}}}");
  CZelJsonProjectStore store(dir.Path("k.key"));
  store.Load(path);
  store.OpenSection(u"Connection", 0);
  store.OpenSection(u"Common", 0);
  EXPECT_EQ(store.ReadString(u"UserName", u"", 0), u"shop");
  EXPECT_EQ(store.ReadString(u"UserPass", u"", 0), u"hunter2");  // not read as a secret
  EXPECT_EQ(store.ReadString(u"Missing", u"none", 1), u"none");
  try {
    store.ReadString(u"UserPass", u"", 1);
    FAIL() << "no error";
  } catch (const CZelHostError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The project file \"" + path +
                  "\" holds the key \"UserPass\" of the section "
                  "\"Common\" of the section \"Connection\" in the clear, where a protected value "
                  "belongs; it is not used: protected values are read only sealed.");
  }
  EXPECT_THROW(store.ReadString(u"Other", u"", 1), CZelHostError);  // a number neither
  store.CloseSection();
  store.CloseSection();
  // A value written as protected is one.
  store.WriteString(u"Secret", u"x", 1);
  EXPECT_EQ(store.ReadString(u"Secret", u"", 1), u"x");
}

TEST(JsonProjectStoreTest, AFailedSaveLeavesTheFileUntouched) {
  TempDir dir;
  std::string path = dir.Path("p.json");
  WriteFile(path, "old");
  // The key folder cannot be made (a file is in its way): sealing fails before writing.
  WriteFile(dir.Path("blocked"), "");
  // The key path runs through "blocked", a plain file, so no folder can be made there.
  CZelJsonProjectStore store(dir.Path("blocked/project.key"));
  WriteProject(store);
  EXPECT_THROW(store.Save(path), CZelHostError);
  // Sealing has to come before the target is opened for writing; otherwise the old content would
  // be lost by now.
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_THROW(store.Save(dir.Path("no/such/folder/p.json")), CZelHostError);
}

}  // namespace
