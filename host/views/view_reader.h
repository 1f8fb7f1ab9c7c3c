// The reader of SQLite view SQL into the query model: it fills a query info with the select
// items, sources and column references of the view's SELECT, so that the name resolution maps
// the names onto the target's tables and fields and the MySQL query info renders the view.
// A view it cannot take is refused with a sentence saying why, and is never filled wrong.
#pragma once

#include <string>

#include "host/views/source_catalog.h"
#include "host/views/view_constructs.h"
#include "model/database_info.h"
#include "query/query_info.h"

// Reads `sql` (UTF-8: the CREATE VIEW text as SQLite stores it, or the bare SELECT) into
// `query`, looking up the tables and views it reads in `target` by their source names
// (FindTableInfoBySrcName, then FindQueryInfoBySrcName; `query` itself is never a source).
// On success it returns true and `query` holds: SQL (the text), SelectMode, the limit,
// SelectItems, FromItems, WhereItem (a root whose children are the parts of the condition,
// each carrying its connecting word), GroupByItems, OrderByItems, SourceIDs (source name to
// GetID of each table or view read, in FROM order) and ColumnRefs (each column read, with
// table as written, an alias replaced by its table, and column as written). Every item has
// backquotes as both quotes. Lists and maps it fills are replaced, the rest is left alone.
// Views read by this one must have been read into `target` before (in dependency order).
// On failure it returns false, `error` holds a sentence (UTF-8, ending with a full stop)
// naming what it cannot take, and `query` is unchanged.
// What the view uses must be on the list of constructs of view_constructs.h, written as it
// says; anything else fails with a sentence naming the construct. `collations` are SQLite's
// collations of the sources' columns (null: every column BINARY, SQLite's default).
// `shared` (may be null) is what the readings of the target's views one after the other
// share (source_catalog.h); the reading tells it when `query` has changed.
bool ReadViewSql(const std::string& sql, CZelQueryInfo& query, const CZelDatabaseInfo& target,
                 std::string& error, const CZelSourceCollations* collations = nullptr,
                 CZelViewSourceCache* shared = nullptr);
