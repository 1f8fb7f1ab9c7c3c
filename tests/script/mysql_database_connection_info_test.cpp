/*
 * Checks the stored settings of a script connection: their defaults, their display text, saving,
 * loading, cloning and assignment. Sample fills an object with values that differ from the initial
 * ones, so a skipped field shows up as a difference, and ExpectSameFields compares two such
 * objects. Saving is checked through the text dump of an in-memory store. Loading goes through a
 * store that logs its calls, so that key order, defaults and the protect flag can be checked too.
 */
#include "script/mysql_database_connection_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/memory_serializer.h"
#include "script_test_util.h"

namespace {

// A memory serializer that also records every call, to check the order and protect flags of
// reads as well as writes.
class RecordingSerializer : public CZelMemorySerializer {
 public:
  // Logs first and then lets the memory store do the work, so the log keeps the order of the calls
  // and the values read stay real. The number is the create flag, 0 when a section is opened for
  // loading.
  void OpenSection(const ZelString& name, int create) override {
    calls.push_back("open " + zel::ToUtf8(name) + " " + std::to_string(create));
    CZelMemorySerializer::OpenSection(name, create);
  }
  void CloseSection() override {
    calls.push_back("close");
    CZelMemorySerializer::CloseSection();
  }
  int ReadInt(const ZelString& key, int default_value) override {
    calls.push_back("int " + zel::ToUtf8(key) + " " + std::to_string(default_value));
    return CZelMemorySerializer::ReadInt(key, default_value);
  }
  ZelString ReadString(const ZelString& key, const ZelString& default_value, int protect) override {
    // The default is logged in quotes so that an empty one stays visible, and the last number is
    // the protect flag, as in: string UserPass "" 1.
    calls.push_back("string " + zel::ToUtf8(key) + " \"" + zel::ToUtf8(default_value) + "\" " +
                    std::to_string(protect));
    return CZelMemorySerializer::ReadString(key, default_value, protect);
  }
  std::vector<std::string> calls;
};

// Every field set to a value other than its initial one.
std::unique_ptr<CZelMySQLPHPDatabaseConnectionInfo> Sample() {
  auto info = std::make_unique<CZelMySQLPHPDatabaseConnectionInfo>();
  info->SetDatabaseName(u"shop");
  info->SetUserName(u"ann");
  info->SetUserPass(u"s\u00e9cret");
  info->SetHostName(u"db.example.com");
  info->SetHostPort(3307);
  info->SetOutputFileName(u"out/shop.php");
  // These three switches start at 1 in a new object, so 0 is the value that proves they are
  // carried along.
  info->SetInsertComments(0);
  info->SetLineFeedWindows(0);
  info->SetVersionNew(0);
  info->SetTag(7);
  info->SetFlag(0);
  info->GetTableNameMap()[u"a"] = u"a";
  info->GetTableNameMap()[u"b"] = u"B";
  return info;
}

// A field added to the class needs a line here too, or a copy that drops it would go unnoticed.
void ExpectSameFields(const CZelMySQLPHPDatabaseConnectionInfo& a,
                      const CZelMySQLPHPDatabaseConnectionInfo& b) {
  EXPECT_EQ(a.GetDatabaseName(), b.GetDatabaseName());
  EXPECT_EQ(a.GetUserName(), b.GetUserName());
  EXPECT_EQ(a.GetUserPass(), b.GetUserPass());
  EXPECT_EQ(a.GetHostName(), b.GetHostName());
  EXPECT_EQ(a.GetHostPort(), b.GetHostPort());
  EXPECT_EQ(a.GetOutputFileName(), b.GetOutputFileName());
  EXPECT_EQ(a.GetInsertComments(), b.GetInsertComments());
  EXPECT_EQ(a.GetLineFeedWindows(), b.GetLineFeedWindows());
  EXPECT_EQ(a.GetVersionNew(), b.GetVersionNew());
  EXPECT_EQ(a.GetTag(), b.GetTag());
  EXPECT_EQ(a.GetFlag(), b.GetFlag());
  EXPECT_EQ(a.GetTableNameMap(), b.GetTableNameMap());
}

using ConnectionInfoTest = zel::test::ScriptTest;

TEST_F(ConnectionInfoTest, NewObjectHasTheDriverDefaults) {
  CZelMySQLPHPDatabaseConnectionInfo info;
  EXPECT_EQ(info.GetHostName(), u"localhost");
  EXPECT_EQ(info.GetHostPort(), 3306);
  EXPECT_EQ(info.GetUserName(), u"root");
  EXPECT_EQ(info.GetDatabaseName(), u"");
  EXPECT_EQ(info.GetUserPass(), u"");
  EXPECT_EQ(info.GetOutputFileName(), u"");
  EXPECT_EQ(info.GetInsertComments(), 1);
  EXPECT_EQ(info.GetLineFeedWindows(), 1);
  EXPECT_EQ(info.GetVersionNew(), 1);
  EXPECT_EQ(info.GetTag(), 0);
  EXPECT_EQ(info.GetFlag(), 1);
  EXPECT_EQ(info.GetCapabilities(), 0);
  EXPECT_TRUE(info.GetTableNameMap().empty());
  EXPECT_EQ(info.GetDBType(), 4);
  EXPECT_EQ(info.IsFileWriter(), 1);
}

TEST_F(ConnectionInfoTest, DescriptionShowsTheShortFileNameAndDatabase) {
  struct Case {
    const char16_t* file;
    const char16_t* shown;
  };
  // Both separators count, so C:\out\db.php and out/sub/db.php are shown as db.php. A path that
  // ends in a separator has no file part and is shown whole.
  const Case cases[] = {
      {u"C:\\out\\db.php", u"db.php"},
      {u"out/sub/db.php", u"db.php"},
      {u"db.php", u"db.php"},
      {u"C:\\out\\", u"C:\\out\\"},
      {u"", u""},
  };
  CZelMySQLPHPDatabaseConnectionInfo info;
  info.SetDatabaseName(u"shop");
  EXPECT_EQ(info.GetDatabaseNameShort(), u"shop");
  for (const auto& c : cases) {
    info.SetOutputFileName(c.file);
    EXPECT_EQ(info.GetDatabaseConnectionInfo(),
              u"-- PHP Script --\r\nFileName: " + ZelString(c.shown) + u"\r\nDatabase: shop\r\n");
  }
}

TEST_F(ConnectionInfoTest, SavesKeysInOrderWithTheProtectedPassword) {
  CZelMemorySerializer store;
  Sample()->Serialize(store);
  EXPECT_EQ(store.Depth(), 0u);
  // The "!" marks the value written with protection. Tag, flag and table name map are set in the
  // sample but absent here, so they are not saved. The literal is split after \xa9 because a
  // following c would be read as another hex digit.
  EXPECT_EQ(store.Dump(),
            "[Common]\n"
            "  DBType=4\n"
            "  DatabaseName=\"shop\"\n"
            "  UserName=\"ann\"\n"
            "  !UserPass=\"s\xc3\xa9"
            "cret\"\n"
            "[MySQLPHP]\n"
            "  HostName=\"db.example.com\"\n"
            "  HostPort=3307\n"
            "  OutputFileName=\"out/shop.php\"\n"
            "  LineFeedWindows=0\n"
            "  InsertComments=0\n"
            "  VersionNew=0\n");
}

TEST_F(ConnectionInfoTest, LoadsWhatWasSavedAndSavesItAgainAlike) {
  auto saved = Sample();
  RecordingSerializer store;
  saved->Serialize(store);
  std::string first = store.Dump();
  // Saving has logged its own section calls; without this they would precede those of the load.
  store.calls.clear();
  CZelMySQLPHPDatabaseConnectionInfo loaded;
  loaded.UnSerialize(store);
  // Keys are read in the order in which they were saved, with "" and 0 as defaults rather than the
  // values of a new object.
  EXPECT_EQ(store.calls, (std::vector<std::string>{
                             "open Common 0",
                             "string DatabaseName \"\" 0",
                             "string UserName \"\" 0",
                             "string UserPass \"\" 1",
                             "close",
                             "open MySQLPHP 0",
                             "string HostName \"\" 0",
                             "int HostPort 0",
                             "string OutputFileName \"\" 0",
                             "int LineFeedWindows 0",
                             "int InsertComments 0",
                             "int VersionNew 0",
                             "close",
                         }));
  EXPECT_EQ(loaded.GetDatabaseName(), u"shop");
  EXPECT_EQ(loaded.GetUserPass(), u"s\u00e9cret");
  EXPECT_EQ(loaded.GetHostPort(), 3307);
  EXPECT_EQ(loaded.GetOutputFileName(), u"out/shop.php");
  CZelMemorySerializer again;
  loaded.Serialize(again);
  EXPECT_EQ(again.Dump(), first);
}

// An absent key overwrites the constructor's default: the port becomes 0 instead of 3306, the host
// "" instead of localhost. The MySQLPHP section does not exist at all, and loading still raises
// nothing.
TEST_F(ConnectionInfoTest, MissingKeysReadAsEmptyAndZero) {
  CZelMemorySerializer store;
  store.OpenSection(u"Common", 1);
  store.WriteString(u"DatabaseName", u"shop", 0);
  store.CloseSection();
  CZelMySQLPHPDatabaseConnectionInfo info;
  info.UnSerialize(store);
  EXPECT_EQ(store.Depth(), 0u);
  EXPECT_EQ(info.GetDatabaseName(), u"shop");
  EXPECT_EQ(info.GetUserName(), u"");  // not "root"
  EXPECT_EQ(info.GetUserPass(), u"");
  EXPECT_EQ(info.GetHostName(), u"");
  EXPECT_EQ(info.GetHostPort(), 0);
  EXPECT_EQ(info.GetOutputFileName(), u"");
  EXPECT_EQ(info.GetInsertComments(), 0);
  EXPECT_EQ(info.GetLineFeedWindows(), 0);
  EXPECT_EQ(info.GetVersionNew(), 0);
}

TEST_F(ConnectionInfoTest, CloneIsAnIndependentEqualCopy) {
  auto original = Sample();
  // The call goes through the base and the caller owns the result. The cast below proves that an
  // object of the driver's own type was made.
  std::unique_ptr<CZelDatabaseConnectionInfo> base_clone(
      static_cast<const CZelDatabaseConnectionInfo&>(*original).Clone());
  auto* clone = dynamic_cast<CZelMySQLPHPDatabaseConnectionInfo*>(base_clone.get());
  ASSERT_NE(clone, nullptr);
  ExpectSameFields(*clone, *original);
  clone->SetHostName(u"other");
  clone->GetTableNameMap()[u"c"] = u"c";
  EXPECT_EQ(original->GetHostName(), u"db.example.com");
  EXPECT_EQ(original->GetTableNameMap().size(), 2u);
}

TEST_F(ConnectionInfoTest, AssignmentCopiesEveryFieldAndMakesTheMapEqual) {
  auto source = Sample();
  CZelMySQLPHPDatabaseConnectionInfo target;
  // An entry the source lacks: copying by merging would leave z behind and fail the comparison.
  target.GetTableNameMap()[u"z"] = u"z";
  target = *source;
  ExpectSameFields(target, *source);

  // Through the base: the driver's fields come along, and an empty map empties the target's.
  CZelMySQLPHPDatabaseConnectionInfo empty_map;
  CZelDatabaseConnectionInfo& base = target;
  base = static_cast<const CZelDatabaseConnectionInfo&>(empty_map);
  // Host, port and switches have to be back at their defaults here, which assigning just the
  // base's part would not achieve.
  ExpectSameFields(target, empty_map);
  EXPECT_TRUE(target.GetTableNameMap().empty());

  // Clearing the map before copying would lose its two entries when source and target are the same
  // object.
  CZelMySQLPHPDatabaseConnectionInfo& self = *source;
  *source = self;
  EXPECT_EQ(source->GetTableNameMap().size(), 2u);
  EXPECT_EQ(source->GetHostName(), u"db.example.com");
}

}  // namespace
