// The metadata line before each statement of a data part: "-- zel " and space-separated
// key=value pairs that tell the runner what the statement is (its global step number, its kind,
// the table, the object's name, the rows of an INSERT). The `mariadb` client and phpMyAdmin read
// it as a comment. Values are rawurlencoded, so no name can add a pair, end the line or hide a
// statement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "host/runner/runner_contract.h"

// What the line says of one statement besides its step number; fields left at their defaults
// are not written.
struct ZelStepMeta {
  ZelStepMeta(ZelStepKind kind_ = ZelStepKind::kSql, int64_t table_ = -1, std::string name_ = {},
              int64_t rows_ = -1, int64_t done_ = -1)
      : kind(kind_), table(table_), name(std::move(name_)), rows(rows_), done(done_) {}

  ZelStepKind kind = ZelStepKind::kSql;
  int64_t table = -1;  // index into the manifest's tables
  std::string name;    // the object's name (UTF-8): table, index, foreign key, view, ...
  int64_t rows = -1;   // rows of this INSERT
  int64_t done = -1;   // rows of the table before this INSERT
};

// RFC 3986 percent-encoding as PHP's rawurlencode: every byte but A-Z a-z 0-9 - _ . ~ becomes
// %XX (upper-case hexadecimal) of the UTF-8 bytes.
std::string RawUrlEncode(std::string_view bytes);

// "-- zel step=<step> kind=<kind>[ table=..][ name=..][ rows=..][ done=..]" and `line_feed`.
std::string StepLine(int64_t step, const ZelStepMeta& meta, std::string_view line_feed);
