// The insert writer: one INSERT per row, one multi-row INSERT per batch, its modes and errors.
#include "data/mysql_recordset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "data/encoding.h"
#include "data/variant.h"
#include "expected_literal.h"
#include "schema/mysql_table.h"
#include "schema/mysql_table_set.h"
#include "schema/schema_test_util.h"

namespace {

using zel::test::AddField;
using zel::test::ErrorOf;
using zel::test::MakeTable;
using zel::test::Wrapped;

// A table t with fields a (INT NOT NULL) and b (VARCHAR(20) NULL, NULL default), and a table
// d whose fields have defaults (n INT default 5, s VARCHAR(10) default 'dflt').
class RecordsetTest : public zel::test::TableFixture {
 protected:
  // Leaves table_ on t but does not touch rows_, so each test calls rows_.Create itself. With the
  // default arguments the dump comment is off and the expected output holds INSERT statements
  // alone.
  void Open(int backquotes = 1, int comments = 0) {
    auto t = MakeTable(u"t");
    AddField(*t, u"a", u"int", 0);
    AddField(*t, u"b", u"varchar(20)", 1);
    auto d = MakeTable(u"d");
    AddField(*d, u"n", u"int", 1, u"", u"5");
    AddField(*d, u"s", u"varchar(10)", 1, u"", u"dflt");
    OpenTables(backquotes, comments, u"t", t, d);
  }

  CZelMySQLPHPRecordset rows_;
};

// The plain cycle for one row: Create binds the writer to a table, AddNew starts a row,
// SetFieldValue fills it by number or by name, and Update(1) writes it and leaves edit mode.
TEST_F(RecordsetTest, OneRow) {
  Open();
  rows_.Create(&table_, 0);
  EXPECT_EQ(rows_.AddNew(), 1);
  const CZelVariant one(1, dtNumber);
  const CZelVariant x(u"x", dtString);
  EXPECT_EQ(rows_.SetFieldValue(0, &one), 1);
  EXPECT_EQ(rows_.SetFieldValue(u"b", &x), 1);
  EXPECT_EQ(rows_.Update(1), 1);
  EXPECT_EQ(rows_.IsEditMode(), 0);
  // The SQL stands inside a PHP string between apostrophes, so the apostrophes around x are
  // themselves escaped.
  EXPECT_EQ(AfterMark(), Wrapped("INSERT INTO `t` (`a`,`b`) VALUES (1,\\'x\\');"));
}

// The cycle for a batch: AddBulk resets one row of the host to the defaults, the host then fills
// it, SetBulkRows names the rows of the batch, and Update(1) writes them as one statement.
TEST_F(RecordsetTest, BulkRowsInOneStatement) {
  Open();
  rows_.Create(&table_, 0);
  CZelVariant first[2];
  CZelVariant second[2];
  EXPECT_EQ(rows_.AddBulk(first), 1);
  EXPECT_EQ(rows_.IsEditMode(), 1);
  first[0].SetInt(1, dtNumber);
  first[1].SetWString(u"x", dtString);
  EXPECT_EQ(rows_.AddBulk(second), 1);
  // Only the first field is set; the second keeps the NULL default that AddBulk gave it and is
  // written as NULL.
  second[0].SetInt(2, dtNumber);
  EXPECT_EQ(rows_.SetBulkRows({first, second}), 0);
  EXPECT_EQ(rows_.Update(1), 1);
  // The rows stay the host's, unchanged, and are kept for the next batch.
  EXPECT_EQ(first[1].GetWString(), u"x");
  EXPECT_EQ(second[1].IsNull(), 1);
  rows_.AddBulk(first);
  EXPECT_EQ(first[0].IsNull(), 1);  // AddBulk gives the row its defaults
  // Changed after SetBulkRows, yet the next statement has the 3: the writer keeps pointers to the
  // rows and reads them at Update. The arrays must therefore live until then.
  first[0].SetInt(3, dtNumber);
  EXPECT_EQ(rows_.Update(1), 1);
  EXPECT_EQ(AfterMark(), Wrapped("INSERT INTO `t` (`a`,`b`) VALUES (1,\\'x\\'),(2,NULL);") +
                             Wrapped("INSERT INTO `t` (`a`,`b`) VALUES (3,NULL),(2,NULL);"));
}

TEST_F(RecordsetTest, UnsetFieldsTakeTheirDefaults) {
  Open();
  table_.Create(&tables_, u"d");
  // table_ now stands for another table, so the writer is created anew to take over its fields and
  // defaults.
  rows_.Create(&table_, 0);
  rows_.AddNew();
  EXPECT_EQ(rows_.GetFieldValue(u"s")->GetWString(), u"dflt");
  EXPECT_EQ(rows_.GetFieldValue(0)->GetDataType(), dtNumber);  // the default's data type
  rows_.Update(1);
  CZelVariant row[2];
  rows_.AddBulk(row);
  rows_.SetBulkRows({row});
  rows_.Update(1);
  table_.Create(&tables_, u"t");
  rows_.Create(&table_, 0);
  // Field a is NOT NULL and has no default; left unset, it is still written as NULL.
  rows_.AddNew();
  rows_.Update(1);
  EXPECT_EQ(AfterMark(), Wrapped("INSERT INTO `d` (`n`,`s`) VALUES (5,\\'dflt\\');") +
                             Wrapped("INSERT INTO `d` (`n`,`s`) VALUES (5,\\'dflt\\');") +
                             Wrapped("INSERT INTO `t` (`a`,`b`) VALUES (NULL,NULL);"));
}

// All columns have the same type, varchar(200), so the differences between the literals come from
// the values and their data types. One fill serves the single row and both rows of the batch,
// which must give the same text.
TEST_F(RecordsetTest, EveryKindOfLiteral) {
  Open();
  auto table = MakeTable(u"all");
  for (const char16_t* name :
       {u"n", u"bin", u"num", u"bad", u"yes", u"str", u"when", u"none", u"word"}) {
    AddField(*table, name, u"varchar(200)", 1);
  }
  tables_.AddTableEx(table.get(), 0);
  table_.Create(&tables_, u"all");
  // Moves the start of what AfterMark returns behind the adding of the table, so that only the
  // output of the writer is compared.
  Mark();
  rows_.Create(&table_, 0);
  const uint8_t bytes[] = {0x00, 0x1f, 0xff};
  auto fill = [&](CZelVariant* values) {
    values[0].SetBinary(nullptr, 0, dtString);  // NULL whatever its tag
    values[1].SetBinary(bytes, 3, dtBinary);
    values[2].SetDouble(1.5, dtNumber);
    values[3].SetWString(u"1.2.3", dtNumber);  // not a number: quoted
    values[4].SetWString(u"1", dtBoolean);
    values[5].SetWString(u"O'Brien \"Bob\"\\n\r\n\x1a", dtString);
    values[6].SetWString(u"2024-01-31 13:45:00", dtDateTime);
    values[7].SetWString(u"typeless", -1);
    values[8].SetWString(u"Gr\u00fc\u00dfe \u4e16\u754c \U0001F600", dtString);
  };
  CZelVariant values[9];
  fill(values);
  rows_.AddNew();
  for (int i = 0; i < 9; ++i) rows_.SetFieldValue(i, &values[i]);
  rows_.Update(1);
  CZelVariant first[9];
  CZelVariant second[9];
  rows_.AddBulk(first);
  // Has to follow AddBulk, which would otherwise overwrite the values with the defaults.
  fill(first);
  rows_.AddBulk(second);
  fill(second);
  rows_.SetBulkRows({first, second});
  rows_.Update(1);

  // Text is escaped twice, for SQL and then for PHP. The apostrophe in O'Brien becomes \' and then
  // \\\', a line feed becomes \n and then \\n, and a double quote \" and then \\". The double
  // comes out with six decimals, the binary value as bare hexadecimal.
  const std::string literals =
      "NULL,0x001fff,1.500000,\\'1.2.3\\',1,\\'O\\\\\\'Brien \\\\\"Bob\\\\\"\\\\\\\\n\\\\r\\\\n"
      "\\\\Z\\',\\'2024-01-31 13:45:00\\',\\'typeless\\',"
      "\\'Gr\xc3\xbc\xc3\x9f"
      "e \xe4\xb8\x96\xe7\x95\x8c \xf0\x9f\x98\x80\\'";
  const std::string head =
      "INSERT INTO `all` (`n`,`bin`,`num`,`bad`,`yes`,`str`,`when`,"
      "`none`,`word`) VALUES ";
  EXPECT_EQ(AfterMark(), Wrapped(head + "(" + literals + ");") +
                             Wrapped(head + "(" + literals + "),(" + literals + ");"));
}

// The position of the first byte in which `a` and `b` differ, or npos when they are equal.
size_t FirstDifference(const std::string& a, const std::string& b) {
  const size_t size = std::min(a.size(), b.size());
  for (size_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) return i;
  }
  // When one text is the start of the other, they differ where the shorter ends: "ab" and "abc"
  // give 2.
  return a.size() == b.size() ? std::string::npos : size;
}

// A row of a 12 MB blob and an 8 MB text is written byte for byte: every byte value of the
// blob in hexadecimal, and a UTF-8 text with every character that the literal and PHP escape
// and characters of two, three and four bytes, wherever the writer cuts its pieces.
TEST_F(RecordsetTest, LargeRowIsWrittenByteForByte) {
  Open();
  auto table = MakeTable(u"big");
  AddField(*table, u"data", u"longblob", 1);
  AddField(*table, u"note", u"longtext", 1);
  tables_.AddTableEx(table.get(), 0);
  table_.Create(&tables_, u"big");
  Mark();
  rows_.Create(&table_, 0);
  std::string blob(12 << 20, '\0');
  // A linear congruential generator with a fixed seed, so every run writes the same blob. The
  // unsigned product wraps modulo 2^32 by design. The bytes come from bits 23 to 30, because the
  // low bits of such a generator repeat after short periods.
  uint32_t seed = 1;
  for (char& byte : blob) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<char>(seed >> 23);
  }
  // 33 bytes long. The loop below adds whole units only, so no character is cut at the end: 254200
  // of them make 8388600 bytes, 8 short of the limit.
  const std::string unit = "O'Brien \"Bob!\" \\ \n\r\x1a \xc3\xa9 \xe4\xb8\x96 \xf0\x9f\x98\x80.";
  std::string text;
  while (text.size() + unit.size() <= (8u << 20)) text += unit;
  // The blob goes in with its size because it contains zero bytes; the text goes in as a C string
  // and has none.
  const CZelVariant blob_value(reinterpret_cast<const uint8_t*>(blob.data()),
                               static_cast<uint32_t>(blob.size()), dtBinary);
  const CZelVariant text_value(text.c_str(), zel::kEncodingUtf8, dtString);
  rows_.AddNew();
  rows_.SetFieldValue(0, &blob_value);
  rows_.SetFieldValue(1, &text_value);
  EXPECT_EQ(rows_.Update(1), 1);

  // The statement from the bytes: hexadecimal digits; the text escaped for SQL and then each
  // backslash and apostrophe of that escaped again for PHP.
  const std::string expected = "INSERT INTO `big` (`data`,`note`) VALUES (" +
                               zel::test::ExpectedHexLiteral(blob) + "," +
                               zel::test::ExpectedPhpQuotedStringLiteral(text) + ");";
  const std::string written = AfterMark();
  const std::string wanted = Wrapped(expected);
  // Not EXPECT_EQ: the text of 45 MB would be printed whole.
  EXPECT_EQ(written.size(), wanted.size());
  const size_t at = FirstDifference(written, wanted);
  if (at != std::string::npos) {
    // The position is at most the size of the shorter text, so substr does not throw even when one
    // text merely ends early.
    ADD_FAILURE() << "first difference at byte " << at << "\nwritten: " << written.substr(at, 40)
                  << "\nwanted:  " << wanted.substr(at, 40);
  }
}

// CURRENT_TIMESTAMP and now() are written without quotes on the timestamp column, as quoted they
// would be plain text to MySQL. An ordinary date on that same column is still quoted.
TEST_F(RecordsetTest, CurrentTimeDefaultIsWrittenBare) {
  Open();
  auto table = MakeTable(u"stamps");
  AddField(*table, u"at", u"timestamp", 0, u"", u"CURRENT_TIMESTAMP");
  AddField(*table, u"text", u"varchar(20)", 1, u"", u"CURRENT_TIMESTAMP");
  tables_.AddTableEx(table.get(), 0);
  table_.Create(&tables_, u"stamps");
  Mark();
  rows_.Create(&table_, 0);
  rows_.AddNew();  // both defaults
  rows_.Update(1);
  rows_.AddNew();
  const CZelVariant now(u"now()", dtDateTime);
  rows_.SetFieldValue(0, &now);
  rows_.Update(1);
  CZelVariant row[2];
  rows_.AddBulk(row);
  row[0].SetWString(u"2024-01-31 13:45:00", dtDateTime);
  rows_.SetBulkRows({row});
  rows_.Update(1);
  // Only on the column whose default is the current time; a text column keeps the text.
  EXPECT_EQ(AfterMark(),
            Wrapped("INSERT INTO `stamps` (`at`,`text`) VALUES (CURRENT_TIMESTAMP,"
                    "\\'CURRENT_TIMESTAMP\\');") +
                Wrapped("INSERT INTO `stamps` (`at`,`text`) VALUES (now(),"
                        "\\'CURRENT_TIMESTAMP\\');") +
                Wrapped("INSERT INTO `stamps` (`at`,`text`) VALUES (\\'2024-01-31 13:45:00\\',"
                        "\\'CURRENT_TIMESTAMP\\');"));
}

TEST_F(RecordsetTest, NamesAreBackquotedWhateverTheFlag) {
  // Backquotes off, comments on: the names in the statement are quoted all the same.
  Open(0, 1);
  auto table = MakeTable(u"we`ird\r\nname?>");
  AddField(*table, u"a b", u"int", 1);
  tables_.AddTableEx(table.get(), 0);
  table_.Create(&tables_, u"we`ird\r\nname?>");
  Mark();
  rows_.Create(&table_, 0);
  rows_.AddNew();
  rows_.Update(1);
  // In the comment CR and LF each become a blank, since a line break would end it, and ?> is split
  // because PHP leaves code mode there even within a // comment. The statement keeps the name as
  // it is and only doubles its backquote.
  EXPECT_EQ(AfterMark(), "// Dumping data for table `we`ird  name? >`.\n" +
                             Wrapped("INSERT INTO `we``ird\r\nname?>` (`a b`) VALUES (NULL);"));
}

// With comments off (every other test) Create writes nothing.
TEST_F(RecordsetTest, CreateWritesTheCommentWithCommentsOn) {
  Open(1, 1);
  rows_.Create(&table_, 0);
  EXPECT_EQ(AfterMark(), "// Dumping data for table `t`.\n");
}

// Setting a field or updating needs a row begun with AddNew or AddBulk. Update(0) drops that row,
// returns 0 and ends the mode, so a second Update is an error again.
TEST_F(RecordsetTest, DroppedRowsAndWrongModes) {
  Open();
  const CZelVariant one(1, dtNumber);
  rows_.Create(&table_, 0);
  EXPECT_EQ(ErrorOf([&] { rows_.SetFieldValue(0, &one); }), kErrRecordsetWrongMode);
  EXPECT_EQ(ErrorOf([&] { rows_.SetFieldValue(u"a", &one); }), kErrRecordsetWrongMode);
  EXPECT_EQ(ErrorOf([&] { rows_.Update(1); }), kErrRecordsetWrongMode);
  rows_.AddNew();
  EXPECT_EQ(rows_.Update(0), 0);
  EXPECT_EQ(ErrorOf([&] { rows_.Update(1); }), kErrRecordsetWrongMode);
  CZelVariant row[2];
  rows_.AddBulk(row);
  EXPECT_EQ(rows_.Update(0), 0);
  EXPECT_EQ(AfterMark(), "");
}

TEST_F(RecordsetTest, BatchWithoutRowsWritesNothing) {
  Open();
  rows_.Create(&table_, 0);
  CZelVariant row[2];
  rows_.AddBulk(row);
  // Without SetBulkRows the batch has no rows: Update returns 0 instead of raising an error, and
  // edit mode ends.
  EXPECT_EQ(rows_.Update(1), 0);
  EXPECT_EQ(rows_.IsEditMode(), 0);
  rows_.AddBulk(row);
  // A null row fails the whole batch; the valid row before it is not written either.
  rows_.SetBulkRows({row, nullptr});
  EXPECT_EQ(ErrorOf([&] { rows_.Update(1); }), kErrMemory);
  EXPECT_EQ(AfterMark(), "");
}

TEST_F(RecordsetTest, FieldValuesByNameAndNumber) {
  Open();
  rows_.Create(&table_, 0);
  EXPECT_EQ(rows_.GetFieldCount(), 2);
  EXPECT_EQ(rows_.GetFieldValue(1)->GetDataType(), dtString);  // tagged at Create
  rows_.AddNew();
  const CZelVariant one(1, dtNumber);
  // A number out of range or an unknown name is answered with 0, or with null when reading,
  // whereas a null value pointer raises an error.
  EXPECT_EQ(rows_.SetFieldValue(2, &one), 0);
  EXPECT_EQ(rows_.SetFieldValue(-1, &one), 0);
  EXPECT_EQ(rows_.SetFieldValue(u"B", &one), 0);  // letter case counts
  EXPECT_EQ(ErrorOf([&] { rows_.SetFieldValue(0, nullptr); }), kErrMemory);
  EXPECT_EQ(rows_.GetFieldValue(2), nullptr);
  EXPECT_EQ(rows_.GetFieldValue(u"none"), nullptr);
  EXPECT_EQ(rows_.GetFieldValue(u"a"), rows_.GetFieldValue(0));
  rows_.SetFieldValue(u"a", &one);
  EXPECT_EQ(rows_.GetFieldValue(0)->GetInt(), 1);
  EXPECT_NE(rows_.GetFieldValue(0), &one);  // a copy
}

// The recordset only writes: it reports itself at its end with no records, and moving, editing,
// deleting and sorting raise kErrUnsupported.
TEST_F(RecordsetTest, WriteOnlyAnswers) {
  Open();
  rows_.Create(&table_, 0);
  EXPECT_EQ(rows_.GetEOF(), 1);
  EXPECT_EQ(rows_.GetRecordCount(), 0);
  EXPECT_EQ(rows_.GetNextRecordset(&table_, nullptr, 0), 0);
  EXPECT_EQ(rows_.GetQuant(), 100);
  EXPECT_EQ(rows_.GetTable(), &table_);
  EXPECT_EQ(rows_.GetTableSet(), &tables_);
  EXPECT_EQ(rows_.GetDatabaseConnection(), &connection_);
  EXPECT_EQ(rows_.ReservedText(), u"");
  EXPECT_EQ(ErrorOf([&] { rows_.MoveFirst(); }), kErrUnsupported);
  EXPECT_EQ(ErrorOf([&] { rows_.MoveNext(); }), kErrUnsupported);
  EXPECT_EQ(ErrorOf([&] { rows_.MoveOffset(1); }), kErrUnsupported);
  EXPECT_EQ(ErrorOf([&] { rows_.MovePrev(); }), kErrUnsupported);
  EXPECT_EQ(ErrorOf([&] { rows_.Edit(); }), kErrUnsupported);
  EXPECT_EQ(ErrorOf([&] { rows_.DeleteRecord(); }), kErrUnsupported);
  EXPECT_EQ(ErrorOf([&] { rows_.SetSort(u"a", 0); }), kErrUnsupported);
  EXPECT_EQ(ErrorOf([&] { rows_.SetSort(0, 1); }), kErrUnsupported);
  CZelMySQLPHPRecordset unopened;
  EXPECT_EQ(ErrorOf([&] { unopened.Create(nullptr, 0); }), kErrMemory);
  // AddNew succeeds without a table; the missing table shows only at Update.
  EXPECT_EQ(unopened.AddNew(), 1);
  EXPECT_EQ(ErrorOf([&] { unopened.Update(1); }), kErrMemory);
  EXPECT_EQ(ErrorOf([&] { unopened.AddBulk(nullptr); }), kErrMemory);
}

// Create on another table does not end the edit mode begun before it. The row is then written with
// NULL instead of 5 and dflt, because the defaults are filled in by AddNew and not by Create.
TEST_F(RecordsetTest, ModeIsKeptAcrossCreate) {
  Open();
  rows_.Create(&table_, 0);
  rows_.AddNew();
  table_.Create(&tables_, u"d");
  rows_.Create(&table_, 0);
  EXPECT_EQ(rows_.IsEditMode(), 1);
  EXPECT_EQ(rows_.Update(1), 1);
  EXPECT_EQ(AfterMark(), Wrapped("INSERT INTO `d` (`n`,`s`) VALUES (NULL,NULL);"));
}

}  // namespace
