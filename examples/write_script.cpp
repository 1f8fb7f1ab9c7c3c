// Example: writes a small PHP script that creates a database with one table and one row, and
// prints where it wrote it. Usage: zel_example OUTPUT.php
#include <cstdio>

#include "zelmysqlphp.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.php\n", argv[0]);
    return 2;
  }
  if (!ZelMySQLPHPInit(u"")) return 1;
  const ZelString path = zel::FromUtf8(argv[1]);
  int result = 0;
  try {
    CZelMySQLPHPDatabaseConnection connection;
    connection.Create(path, u"shop", u"localhost", 3306, u"shop", u"change me", 0,
                      /*backquotes*/ 1, /*comments*/ 1, /*create_new*/ 1);
    connection.NewDB(u"shop");
    connection.WriteLine(u"");

    const ZelString table = u"customer";
    const int quoted = connection.IsVer_3_23_6();
    connection.WriteComment(zel::msg::kCommentTableStructure, table);
    connection.WriteQuery(u"CREATE TABLE " + zel::QuoteIdentifier(table, quoted) + u" (" +
                              zel::QuoteIdentifier(u"id", quoted) + u" INT NOT NULL, " +
                              zel::QuoteIdentifier(u"name", quoted) +
                              u" VARCHAR(40), PRIMARY KEY (" +
                              zel::QuoteIdentifier(u"id", quoted) + u"))",
                          u"InnoDB", u"utf8",
                          zel::Format(LoadMessageText(zel::msg::kEchoCreatingTable), {table}), 0);
    connection.WriteLine(u"");

    connection.WriteComment(zel::msg::kCommentDumpingData, table);
    connection.WriteQuery(u"INSERT INTO " + zel::BackquoteIdentifier(table) +
                              u" VALUES (1, 'O\\'Neil');",
                          u"", 0);
    connection.CloseFile();
    std::printf("Wrote %s\n", argv[1]);
  } catch (const CZelException& e) {
    std::fprintf(stderr, "%s\n", zel::ToUtf8(e.GetErrMessage()).c_str());
    result = 1;
  }
  ZelMySQLPHPDestroy();
  return result;
}
