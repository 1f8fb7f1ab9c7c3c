// The PHP block that lets a script written for PHP's old mysql_* functions run on PHP 7 and
// later, where only mysqli exists. Written right after "<?php" when the connection's option is
// on; it defines nothing where mysql_connect exists. It also defines set_time_limit as a no-op
// where PHP 8 has none (disabled by the host), so that the header's call does not stop the
// script.
#pragma once

#include "platform/text.h"

namespace zel {

// The block's lines joined by `line_feed`, without a final line feed. It defines
// mysql_connect, mysql_select_db, mysql_query, mysql_error, mysql_close, mysql_fetch_row and
// mysql_free_result over mysqli; turns mysqli's exceptions off (on by default since PHP 8.1,
// they would bypass the script's own error handling); accepts "host:port", "host:/socket" and
// "[v6]:port"; keeps the server's error text after a failed connect for mysql_error; and
// talks utf8mb4, the encoding of the script.
ZelString MysqliCompatBlock(const ZelString& line_feed);

}  // namespace zel
