// The texts that name the target's objects in sentences for the user, by their target names:
// "The table \"t\"", "The column \"a\" of the table \"t\"", "The primary key of the table
// \"t\"", "The index ...", "The foreign key ...", "The view ...".
#pragma once

#include <string>

#include "model/field_info.h"
#include "model/foreign_key_info.h"
#include "model/index_info.h"
#include "model/table_info.h"
#include "query/query_info.h"

std::string TableWhat(const CZelTableInfo& table);
std::string FieldWhat(const CZelTableInfo& table, const CZelFieldInfo& field);
std::string IndexWhat(const CZelTableInfo& table, const CZelIndexInfo& index);
std::string ForeignKeyWhat(const CZelTableInfo& table, const CZelForeignKeyInfo& key);
std::string ViewWhat(const CZelQueryInfo& query);
