// Entry functions of the library and the message table through which every text is read.
//
// The library carries its own message table. ZelMySQLPHPInit with a folder loads a
// replacement catalogue from folder + "/ZelCoreMySQLPHP_Res.msg" instead (format in
// platform/message_catalogue.h). Until Init succeeds, and after Destroy, every text is empty.
// Init and Destroy must not run while another thread uses the library.
#pragma once

#include "platform/message_catalogue.h"
#include "platform/text.h"

// Loads the message table: with an empty folder the path of the last non-empty call, at
// first the library's own table; otherwise folder + "/ZelCoreMySQLPHP_Res.msg".
// Returns 1 if a table is loaded afterwards, 0 if loading failed (every text is then empty;
// a missing, unreadable or malformed catalogue never loads in part).
int ZelMySQLPHPInit(const ZelString& folder);
// Text 101 of the loaded table; empty when none is loaded.
ZelString ZelMySQLPHPGetVer();
// Releases the loaded table, if any. The path of the next Init is kept.
void ZelMySQLPHPDestroy();

// The text of an ID from the loaded table; empty when no table is loaded or it lacks the ID.
ZelString LoadMessageText(unsigned id);

namespace zel {

// The library's own texts, as shipped.
const MessageTable& BuiltInMessageTable();
// The file name of the replacement catalogue inside the folder given to Init.
inline constexpr char16_t kCatalogueFileName[] = u"ZelCoreMySQLPHP_Res.msg";

}  // namespace zel
