/*
 * Exercises the state that model objects have in common: defaults, trimming, case modes, saving
 * and loading, and the several ways of copying. Values go in through setters and come back through
 * getters, which may change the text on the way out, so some tests save into a
 * CZelMemorySerializer to see what is really stored. Loading goes through UnSerialize with a class
 * factory, and a second save is compared with the first to show that nothing was lost. Copy
 * construction, Clone and assignment keep the ID of the source, while CopyFrom leaves the target
 * its own.
 */
#include "model/object_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "case_names.h"
#include "model/memory_serializer.h"
#include "test_infos.h"

namespace {

using zel_test::TestClassFactory;
using zel_test::TestFieldInfo;
using zel_test::TestObjectInfo;

// Lengths start at -1 while the scale starts at 0, so a length of 0 can be told from one that was
// not set. The ID has 38 characters: two braces around 36, with the first hyphen at index 9, after
// the opening brace and eight digits. A second object must get a different ID.
TEST(ObjectInfoTest, NewObjectHasDefaultsAndARegistryFormID) {
  TestObjectInfo info;
  EXPECT_EQ(info.GetLength(), -1);
  EXPECT_EQ(info.GetLengthMapped(), -1);
  EXPECT_EQ(info.GetScale(), 0);
  EXPECT_EQ(info.GetSelected(), 1);
  EXPECT_EQ(info.GetState(), 1);
  EXPECT_EQ(info.GetCorrect(), teCorrect);
  EXPECT_EQ(info.GetDataType(), dtUnknown);
  EXPECT_EQ(info.GetDBType(), kDBTypeFramework);
  const ZelString id = info.GetID();
  ASSERT_EQ(id.size(), 38u);
  EXPECT_EQ(id.front(), u'{');
  EXPECT_EQ(id.back(), u'}');
  EXPECT_EQ(id[9], u'-');
  TestObjectInfo other;
  EXPECT_NE(other.GetID(), id);
}

// The name and both types lose their outer blanks, tabs included, but the source name comes back
// exactly as it was given. Code that looks something up by source name must therefore not trim it
// first.
TEST(ObjectInfoTest, SetNameTrimsWhileSetSrcNameKeepsBlanks) {
  TestObjectInfo info;
  info.SetName(u"  Orders \t");
  info.SetSrcName(u"  Orders ");
  info.SetType(u" varchar ");
  info.SetTypeMapped(u" VARCHAR ");
  EXPECT_EQ(info.GetName(), u"Orders");
  EXPECT_EQ(info.GetSrcName(), u"  Orders ");
  EXPECT_EQ(info.GetType(), u"varchar");
  EXPECT_EQ(info.GetTypeAlias(), u"varchar");
  EXPECT_EQ(info.GetTypeMapped(), u"VARCHAR");
}

struct CaseModeCase {
  // Mode 1 reads as upper case and 2 as lower case; 0, 3 and -1 leave the text as it is. The
  // umlauts show that the change is not limited to ASCII letters.
  int16_t mode;
  const char16_t* expected;
};

void PrintTo(const CaseModeCase& c, std::ostream* os) { *os << "mode " << c.mode; }

class ObjectInfoCaseModeTest : public ::testing::TestWithParam<CaseModeCase> {};

// The mode is set after the texts, so the getters must apply it when reading. The saved name is
// still the mixed-case one, which means that a later change of mode can bring the original
// spelling back.
TEST_P(ObjectInfoCaseModeTest, ReadersApplyTheModeAndTheSaveKeepsTheText) {
  TestObjectInfo info;
  info.SetName(u"MixedÄö");
  info.SetType(u"MixedÄö");
  info.SetTypeMapped(u"MixedÄö");
  info.SetLowerCase(GetParam().mode);
  EXPECT_EQ(info.GetName(), GetParam().expected);
  EXPECT_EQ(info.GetType(), GetParam().expected);
  EXPECT_EQ(info.GetTypeAlias(), GetParam().expected);
  EXPECT_EQ(info.GetTypeMapped(), GetParam().expected);
  CZelMemorySerializer store;
  info.Serialize(store);
  store.OpenSection(u"Common", 0);
  EXPECT_EQ(store.ReadString(u"Name", u"", 0), u"MixedÄö");
  store.CloseSection();
}

INSTANTIATE_TEST_SUITE_P(Modes, ObjectInfoCaseModeTest,
                         ::testing::Values(CaseModeCase{0, u"MixedÄö"}, CaseModeCase{1, u"MIXEDÄÖ"},
                                           CaseModeCase{2, u"mixedäö"}, CaseModeCase{3, u"MixedÄö"},
                                           CaseModeCase{-1, u"MixedÄö"}),
                         [](const auto& info) {
                           // A GoogleTest name may hold only letters, digits and underscores, so
                           // the minus sign of mode -1 has to be spelled out.
                           return "mode_" +
                                  zel::test::SpelledCaseName(zel::ToText(info.param.mode));
                         });

// Members that are easily mixed up get different values, such as Length 5 and LengthMapped 6 or
// Scale 2 and ScaleMapped 3, so that a swapped pair shows in the dump.
TEST(ObjectInfoTest, SavesEveryStoredMemberInItsSection) {
  TestObjectInfo info;
  info.SetName(u"n");
  info.SetType(u"t");
  info.SetTypeMapped(u"tm");
  info.SetSrcName(u"s");
  info.SetLength(5);
  info.SetLengthMapped(6);
  info.SetScale(2);
  info.SetScaleMapped(3);
  info.SetDataType(dtNumber);
  info.SetState(9);
  info.SetCorrect(115);
  info.SetDbTypeSrcLast(11);
  info.SetDbTypeSrcCur(12);
  info.SetAutoIncrMapped(1);
  info.SetUnsignedMapped(1);
  info.SetIndexOff(4);
  info.SetSelected(0);
  info.SetLowerCase(-2);
  CZelMemorySerializer store;
  info.Serialize(store);
  // The whole dump is compared, so the order of the keys, their section and any additional key
  // matter as well as the values. A newly stored member needs its line here.
  EXPECT_EQ(store.Dump(),
            "[Options]\n"
            "  Selected=0\n"
            "  LowerCase=-2\n"
            "[Common]\n"
            "  Name=\"n\"\n"
            "  Type=\"t\"\n"
            "  TypeMapped=\"tm\"\n"
            "  TypeMappedString=\"\"\n"
            "  SrcName=\"s\"\n"
            "  Length=5\n"
            "  LengthMapped=6\n"
            "  Scale=2\n"
            "  ScaleMapped=3\n"
            "  DataType=3\n"
            "  State=9\n"
            "  Correct=115\n"
            "  DbTypeSrcLast=11\n"
            "  DbTypeSrcCur=12\n"
            "  AutoIncrMapped=1\n"
            "  UnsignedMapped=1\n"
            "  IndexOff=4\n");

  // Saving the loaded object again must give the same dump; a key that is written but not read
  // back would show up as a difference.
  TestObjectInfo loaded;
  TestClassFactory factory;
  loaded.UnSerialize(store, factory);
  CZelMemorySerializer again;
  loaded.Serialize(again);
  EXPECT_EQ(again.Dump(), store.Dump());
  EXPECT_EQ(loaded.GetLowerCase(), -2);
  EXPECT_NE(loaded.GetID(), info.GetID());  // IDs are not saved
}

// The first load has only the Options section to take the name from. The second finds both names
// in the same store, with the old one still in Options, and the one in Common wins.
TEST(ObjectInfoTest, LoadTakesSrcNameFromOptionsUnlessCommonHoldsOne) {
  TestClassFactory factory;
  CZelMemorySerializer old_save;
  old_save.OpenSection(u"Options", 1);
  old_save.WriteString(u"SrcName", u"old", 0);
  old_save.CloseSection();
  TestObjectInfo info;
  info.UnSerialize(old_save, factory);
  EXPECT_EQ(info.GetSrcName(), u"old");

  old_save.OpenSection(u"Common", 1);
  old_save.WriteString(u"SrcName", u"new", 0);
  old_save.CloseSection();
  info.UnSerialize(old_save, factory);
  EXPECT_EQ(info.GetSrcName(), u"new");
}

// A missing State loads as 0 although a new object starts with 1, while Length and ScaleMapped
// keep what the object held before the load. An object that is loaded into twice can thus carry
// such values over from the first load.
TEST(ObjectInfoTest, MissingKeysLoadStateZeroAndKeepTheLength) {
  TestClassFactory factory;
  CZelMemorySerializer empty;
  TestObjectInfo info;
  info.SetLength(40);
  info.SetScaleMapped(3);
  info.UnSerialize(empty, factory);
  EXPECT_EQ(info.GetState(), 0);
  EXPECT_EQ(info.GetLength(), 40);
  EXPECT_EQ(info.GetScaleMapped(), 3);
  EXPECT_EQ(info.GetSelected(), 1);
  EXPECT_EQ(info.GetName(), u"");
}

// CopyFrom takes over the settings but not the ID, the source name or the verified mark, so the
// target remains the same object for whoever refers to it by ID.
TEST(ObjectInfoTest, CopyFromKeepsIdentityAndSourceName) {
  TestObjectInfo src;
  src.SetName(u"Target");
  src.SetLowerCase(2);
  src.SetSrcName(u"SrcA");
  src.SetLength(12);
  src.SetSelected(0);
  src.SetCorrect(3);
  src.SetVerified(1);
  TestObjectInfo info;
  info.SetSrcName(u"SrcB");
  const ZelString id = info.GetID();
  info.CopyFrom(src);
  EXPECT_EQ(info.GetID(), id);
  EXPECT_EQ(info.GetSrcName(), u"SrcB");
  EXPECT_EQ(info.GetVerified(), 0);
  EXPECT_EQ(info.GetName(), u"target");  // src's case mode applied, then kept
  // Back in mode 0 the getter returns the stored text unchanged. It is still lower case, so
  // CopyFrom stored what src's getter returned and not the raw Target.
  info.SetLowerCase(0);
  EXPECT_EQ(info.GetName(), u"target");
  EXPECT_EQ(info.GetLength(), 12);
  EXPECT_EQ(info.GetSelected(), 0);
  EXPECT_EQ(info.GetCorrect(), teInvalidSymbols);
}

// Unlike CopyFrom, these three keep the ID, and the copy constructor also keeps the verified and
// resolved marks. An ID therefore does not tell a copy from its original.
TEST(ObjectInfoTest, CopiesAndClonesShareTheIdentity) {
  TestObjectInfo info;
  info.SetVerified(1);
  info.SetResolvedMark(2);
  TestObjectInfo copy(info);
  EXPECT_EQ(copy.GetID(), info.GetID());
  EXPECT_EQ(copy.GetVerified(), 1);
  EXPECT_EQ(copy.GetResolvedMark(), 2);
  std::unique_ptr<TestObjectInfo> clone(info.Clone(0));
  EXPECT_EQ(clone->GetID(), info.GetID());
  TestObjectInfo assigned;
  assigned = info;
  EXPECT_EQ(assigned.GetID(), info.GetID());
}

// A field builds the string from its SQL type and adds the length in parentheses. Called on a
// plain object, the method leaves the string empty.
TEST(ObjectInfoTest, UpdateTypeMappedStringWorksOnFieldsOnly) {
  TestFieldInfo field(u"f");
  field.SetSQLType(u"VARCHAR");
  field.UpdateTypeMappedString();
  EXPECT_EQ(field.GetTypeMappedString(), u"VARCHAR(10)");
  TestObjectInfo other;
  other.UpdateTypeMappedString();
  EXPECT_EQ(other.GetTypeMappedString(), u"");
}

}  // namespace
