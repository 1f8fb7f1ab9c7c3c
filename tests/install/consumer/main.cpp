// Writes a small script through the installed library and prints the version text. It includes
// the umbrella header alone, so it compiles only if the installed headers hold every header that
// one reaches.
#include <zelmysqlphp.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2 || !ZelMySQLPHPInit(u"")) return 2;
  try {
    CZelMySQLPHPDatabaseConnection connection;
    connection.Create(zel::FromUtf8(argv[1]), u"shop", u"localhost", 3306, u"root", u"", 0, 1, 1,
                      1);
    connection.WriteQuery(u"SELECT 1;", u"", 0);
    connection.CloseFile();
  } catch (const CZelException& e) {
    std::fprintf(stderr, "%s\n", zel::ToUtf8(e.GetErrMessage()).c_str());
    return 1;
  }
  std::printf("%s\n", zel::ToUtf8(ZelMySQLPHPGetVer()).c_str());
  ZelMySQLPHPDestroy();
  return 0;
}
