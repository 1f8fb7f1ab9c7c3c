// The rows of one table as the script's INSERT statements hold them, formatted from SQLite's
// bytes straight into UTF-8: each value's literal (data/utf8_literal.h) in the context of the
// statement, plain SQL or inside PHP's mysql_query string, in one pass. The bytes are those the
// library's recordset writes for the same values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/utf8_literal.h"
#include "host/runner/table_checksum.h"
#include "host/source/sqlite_source.h"
#include "host/source/value_text.h"

// A value of the row that cannot be carried: which, and why.
struct ZelRowProblem {
  ZelValueProblem problem = ZelValueProblem::kNone;
  size_t column = 0;  // the written column
};

class CZelRowFormat {
 public:
  struct Column {
    int source = 0;  // the column of the cursor
    ZelTargetKind kind = ZelTargetKind::kText;
    bool current_time = false;  // a text naming the current time stands bare (the recordset's rule)
  };

  CZelRowFormat(std::vector<Column> columns, zel::LiteralContext context)
      : columns_(std::move(columns)), context_(context) {}

  // Appends "(v1,v2,...)" of the cursor's current row. Returns the bytes of the row as SQL text,
  // counted as the batch rule counts them (the library's SqlLiteralBytes of each value). The
  // exact columns' values go into `checksum` (may be null), the row ending there. A value that
  // cannot be carried sets `problem` and ends the row at once; what was appended is then of no
  // use.
  size_t AppendRow(std::string& out, const CZelSQLiteCursor& cursor, CZelTableChecksum* checksum,
                   ZelRowProblem* problem) const;

  zel::LiteralContext Context() const { return context_; }

  // The bytes of a row's parentheses and the commas between its `values` values.
  static size_t FrameBytes(size_t values) { return 2 + (values == 0 ? 0 : values - 1); }

 private:
  std::vector<Column> columns_;
  zel::LiteralContext context_;
};
