// Example: loads the message table and prints the library's version.
#include <cstdio>

#include "zelmysqlphp.h"

int main() {
  if (!ZelMySQLPHPInit(u"")) return 1;
  std::printf("%s\n", zel::ToUtf8(ZelMySQLPHPGetVer()).c_str());
  ZelMySQLPHPDestroy();
  return 0;
}
