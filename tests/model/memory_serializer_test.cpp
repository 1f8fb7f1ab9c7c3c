/*
 * Checks that the in-memory store keeps written order, gives defaults for what is missing and
 * drops writes to sections that were not created.
 */
#include "model/memory_serializer.h"

#include <gtest/gtest.h>

namespace {

TEST(MemorySerializerTest, KeepsKeysAndSectionsInWrittenOrder) {
  CZelMemorySerializer s;
  s.OpenSection(u"B", 1);
  s.WriteInt(u"z", 1);
  s.WriteString(u"a", u"x\ny", 0);
  s.WriteInt(u"z", 2);  // replaced in place
  s.CloseSection();
  s.OpenSection(u"A", 1);
  // The last argument of 1 marks the value, which the dump shows as "!" before the key.
  s.WriteString(u"Pass", u"secret", 1);
  s.CloseSection();
  s.OpenSection(u"B", 0);  // a reopen keeps the keys
  s.WriteInt(u"m", 3);
  s.CloseSection();
  EXPECT_EQ(s.Depth(), 0u);
  EXPECT_EQ(s.Dump(),
            "[B]\n"
            "  z=2\n"
            "  a=\"x\\ny\"\n"
            "  m=3\n"
            "[A]\n"
            "  !Pass=\"secret\"\n");
  EXPECT_EQ(s.GetSectionNames(), (std::vector<ZelString>{u"B", u"A"}));
}

TEST(MemorySerializerTest, ReadsDefaultsFromMissingKeysAndSections) {
  CZelMemorySerializer s;
  // Opening with 0 does not create a missing section. Reads then give the defaults, the write is
  // lost, and the section must still be closed.
  s.OpenSection(u"Missing", 0);
  EXPECT_EQ(s.ReadInt(u"k", 7), 7);
  EXPECT_EQ(s.ReadString(u"k", u"d", 0), u"d");
  s.WriteInt(u"lost", 1);
  s.CloseSection();
  EXPECT_EQ(s.SectionExists(u"Missing"), 0);
  s.OpenSection(u"S", 1);
  s.WriteInt(u"n", -5);
  s.CloseSection();
  s.OpenSection(u"S", 0);
  EXPECT_EQ(s.ReadInt(u"n", 0), -5);
  // A number can be read back as text.
  EXPECT_EQ(s.ReadString(u"n", u"", 0), u"-5");
  s.CloseSection();
  s.RemoveSection(u"S");
  EXPECT_EQ(s.SectionExists(u"S"), 0);
  EXPECT_EQ(s.Dump(), "");
}

}  // namespace
