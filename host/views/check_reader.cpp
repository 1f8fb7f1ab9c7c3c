/*
 * Finds the CHECK constraints in SQLite's CREATE TABLE texts and adds an ALTER TABLE statement to
 * target.checks for each that MySQL can take. CheckParser cuts the constraints out of the token
 * list; ReadTargetChecks then has each expression rewritten, held against MySQL's rules and
 * counted against the source rows, and drops it with a warning at the first step that fails. Names
 * are settled last, so a dropped constraint uses none up. Tables of the plan and the target are
 * paired by index and must stand in the same order.
 */
#include "host/views/check_reader.h"

#include <cstdint>
#include <set>

#include "host/base/ascii_case.h"
#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/mapping/identifier_folding.h"
#include "host/mapping/mysql_names.h"
#include "host/plan/unfit_names.h"
#include "host/source/source_rules.h"
#include "host/views/row_expression.h"
#include "host/views/source_collations.h"
#include "host/views/sql_tokenizer.h"
#include "script/script_quoting.h"

namespace {

using TokenKind = ZelSqlTokenKind;

// MySQL's limit on the length of a name.
constexpr size_t kMaxNameLength = 64;

// The constraints of the definitions of one CREATE TABLE text.
class CheckParser {
 public:
  // Only a view of the text is kept, and the tokens hold offsets into it, so the text must outlive
  // the parser.
  explicit CheckParser(std::string_view sql) : sql_(sql), tokens_(TokenizeSql(sql)) {}

  std::vector<ZelSqlCheck> Parse() {
    std::vector<ZelSqlCheck> checks;
    bool any = false;
    // A text without the word CHECK returns before its parentheses are followed, so it cannot fail
    // for being unbalanced.
    for (size_t i = 0; i < tokens_.size(); ++i) any = any || IsWord(i, "CHECK");
    if (!any) return checks;
    size_t open = 0;
    // This scan and CloseOf stop at the kEnd token, not at the size of the list, so the list must
    // end with one.
    while (tokens_[open].kind != TokenKind::kEnd && !IsOp(open, "(")) {
      // Without this stop, a parenthesis inside the SELECT would be taken for the list of
      // definitions.
      if (IsWord(open, "AS")) return checks;  // CREATE TABLE ... AS SELECT
      ++open;
    }
    if (tokens_[open].kind == TokenKind::kEnd) return checks;
    const size_t close = CloseOf(open);
    for (size_t begin = open + 1; begin < close;) {
      size_t end = begin;
      // Only a comma outside inner parentheses ends a definition: "a INT, b DECIMAL(10,2), CHECK
      // (a > b)" gives three parts, as the comma in (10,2) is met at depth 1.
      for (int depth = 0; end < close; ++end) {
        if (IsOp(end, "(")) ++depth;
        if (IsOp(end, ")")) --depth;
        if (depth == 0 && IsOp(end, ",")) break;
      }
      ReadDefinition(begin, end, checks);
      begin = end + 1;
    }
    return checks;
  }

 private:
  bool IsWord(size_t i, const char* word) const {
    return tokens_[i].kind == TokenKind::kName && EqualsAsciiNoCase(tokens_[i].text, word);
  }
  bool IsOp(size_t i, const char* op) const {
    return tokens_[i].kind == TokenKind::kOperator && tokens_[i].text == op;
  }

  // The token that closes the parenthesis opened at `open`.
  size_t CloseOf(size_t open) const {
    // Expects `open` to be at an opening parenthesis; the depth goes to 1 there and the token that
    // brings it back to 0 is the answer.
    int depth = 0;
    for (size_t i = open; tokens_[i].kind != TokenKind::kEnd; ++i) {
      if (IsOp(i, "(")) ++depth;
      if (IsOp(i, ")") && --depth == 0) return i;
    }
    throw CZelSqlReadError("The CREATE TABLE text ends before its parentheses close.");
  }

  // One column definition or table constraint, tokens [begin, end).
  void ReadDefinition(size_t begin, size_t end, std::vector<ZelSqlCheck>& checks) const {
    if (begin >= end) return;
    std::string column;
    size_t i = begin;
    bool constraint = false;
    // The first word tells the two sorts apart: "CHECK (a > 0)" is a table constraint and leaves
    // `column` empty, while "a INT CHECK (a > 0)" belongs to the column a.
    for (const char* word : {"CONSTRAINT", "CHECK", "PRIMARY", "UNIQUE", "FOREIGN"}) {
      constraint = constraint || IsWord(begin, word);
    }
    if (!constraint) {
      column = tokens_[begin].text;
      ++i;
    }
    while (i < end) {
      // Groups such as a type's length or a key's column list are jumped over whole, so nothing
      // inside them is read as a constraint. A CHECK's own parenthesis does not get here, because
      // it is consumed together with its word.
      if (IsOp(i, "(")) {
        i = CloseOf(i) + 1;
        continue;
      }
      std::string name;
      if (IsWord(i, "CONSTRAINT") && i + 1 < end) {
        name = tokens_[i + 1].text;
        i += 2;
        // The name belonged to another constraint, as in "CONSTRAINT x NOT NULL". It is dropped
        // with this pass, and reading goes on at the word after it.
        if (i >= end || !IsWord(i, "CHECK")) continue;
      }
      if (IsWord(i, "CHECK") && i + 1 < end && IsOp(i + 1, "(")) {
        const size_t close = CloseOf(i + 1);
        // With nothing between the parentheses, the last token of the expression would be the
        // opening parenthesis itself.
        if (close == i + 2) throw CZelSqlReadError("A CHECK constraint has no expression.");
        // The expression is cut from the original text, from the start of its first token to the
        // end of its last: "CHECK ( a  > 0 )" gives "a  > 0", with the inner blanks kept and the
        // outer ones gone.
        const size_t from = tokens_[i + 2].begin;
        checks.push_back(
            {name, column, std::string(sql_.substr(from, tokens_[close - 1].end - from))});
        i = close + 1;
        continue;
      }
      ++i;
    }
  }

  std::string_view sql_;
  std::vector<ZelSqlToken> tokens_;
};

// "<table>_chk_<n>", the table's name cut so that the whole stays within MySQL's length.
ZelString GeneratedName(const ZelString& table, int n) {
  // The suffix is built first because its length sets the cut: for a table name of 64 characters
  // and n = 12, "_chk_12" takes 7, so 57 characters of the name remain.
  ZelString suffix = u"_chk_";
  suffix += zel::ToText(n);
  return table.substr(0, kMaxNameLength - suffix.size()) + suffix;
}

// Why MySQL cannot take `expression` as a CHECK of `table` (plan) and `info`; empty when it can.
std::string RefusedByMySQL(const ZelRowExpression& expression, const ZelTablePlan& table,
                           const CZelTableInfo& info) {
  for (const ZelExpressionColumn& column : expression.columns) {
    // One index serves the field of the target and the column of the plan, so both lists must be
    // in the same order.
    for (size_t c = 0; c < info.Fields.size() && c < table.columns.size(); ++c) {
      const CZelFieldInfo& field = *info.Fields[c];
      if (field.GetName() != column.target) continue;
      if (table.columns[c].auto_increment) {
        return "it reads the column " + Quoted(field.GetName()) +
               ", which is AUTO_INCREMENT, and MySQL takes no such column in a CHECK constraint.";
      }
      for (const auto& key : info.ForeignKeys) {
        // A key that is not selected does not count against the constraint.
        if (!key->GetSelected()) continue;
        // NO ACTION and RESTRICT leave the referencing columns as they are; with any other action
        // on either side the key is looked into.
        auto acts = [](ForeignActions action) {
          return action != faNoAction && action != faRestrict;
        };
        if (!acts(key->GetActionUpdate()) && !acts(key->GetActionDelete())) continue;
        for (int p = 0; p < key->GetFieldCount(); ++p) {
          // One shared column is enough to refuse, also when the key spans several.
          if (key->GetForeignKeyFieldInfo(p)->GetFieldID() != field.GetID()) continue;
          return "it reads the column " + Quoted(field.GetName()) + ", which the foreign key " +
                 Quoted(key->GetName()) +
                 " changes by its ON UPDATE or ON DELETE action, and MySQL does not take both.";
        }
      }
    }
  }
  return "";
}

}  // namespace

std::vector<ZelSqlCheck> ParseTableChecks(std::string_view create_table) {
  return CheckParser(create_table).Parse();
}

void ReadTargetChecks(ZelTargetDatabase& target, const ZelConversionPlan& plan,
                      CZelSQLiteSource& source, const ZelServerFloor& floor,
                      std::vector<std::string>& warnings) {
  const CZelDatabaseInfo& database = *target.database;
  // The names of the CHECKs written, as the server compares names: MySQL keeps them per
  // database.
  std::set<ZelString> taken;
  for (size_t t = 0; t < plan.tables.size() && t < target.tables.size(); ++t) {
    const CZelMySQLPHPTableInfo& info = *target.tables[t];
    if (!info.GetSelected() || !info.GetCopyStructure()) continue;
    const ZelTablePlan& table = plan.tables[t];
    // A virtual table's text holds its module's arguments, no constraints.
    if (table.source.is_virtual ||
        AsciiUpper(table.source.sql).find("CHECK") == std::string::npos) {
      // A cheap first sieve over the raw text. A column named check_date gets through, but the
      // parser compares whole words and then finds no constraint.
      continue;
    }
    const std::string of_table = " of the table " + Quoted(info.GetName());
    std::vector<ZelSqlCheck> checks;
    try {
      checks = ParseTableChecks(table.source.sql);
    } catch (const CZelSqlReadError& failure) {
      // A text that cannot be followed costs the table all its CHECK constraints, while the other
      // tables go on.
      warnings.push_back("The CHECK constraints" + of_table + " are left out: " + failure.what());
      continue;
    }
    CZelSourceCollations collations;
    AddSourceCollations(table.source, collations);
    // A foreign key of the table keeps its name from a CHECK too.
    std::set<ZelString> table_taken;
    // Names of unselected foreign keys are kept clear as well. They are folded like the names they
    // are compared with.
    for (const auto& key : info.ForeignKeys) table_taken.insert(FoldIdentifier(key->GetName()));
    auto is_taken = [&](const ZelString& name) {
      ZelString folded = FoldIdentifier(name);
      return taken.count(folded) != 0 || table_taken.count(folded) != 0;
    };
    // The next "<table>_chk_<n>" that no constraint has.
    int unnamed = 0;
    // The counter lives as long as the table is handled, so no number is tried twice and the loop
    // ends. If t_chk_1 is taken, the first call gives t_chk_2. The caller has to record the name
    // in `taken`.
    auto next_generated = [&]() {
      ZelString name;
      do {
        name = GeneratedName(info.GetName(), ++unnamed);
      } while (is_taken(name));
      return name;
    };
    for (const ZelSqlCheck& check : checks) {
      const std::string what =
          (check.name.empty() ? "The unnamed CHECK constraint " + Quoted(check.expression)
                              : "The CHECK constraint " + Quoted(check.name)) +
          of_table;
      ZelRowExpression expression;
      std::string reason;
      ZelRowExpressionRules rules;
      rules.bare_columns = true;
      // MySQL takes no nondeterministic function, such as RAND(), in a CHECK.
      rules.deterministic = true;
      if (!ReadRowExpression(check.expression, {{table.source.name, ""}}, database, collations,
                             rules, expression, reason)) {
        warnings.push_back(what + " is left out: " + reason);
        continue;
      }
      if (floor.mysql) reason = RefusedByMySQL(expression, table, info);
      // The count over the source comes last, only for constraints that passed so far, and is
      // skipped when no rows are copied, as none could then break the constraint.
      if (reason.empty() && info.GetCopyData()) {
        try {
          // SQLite is given the expression as written, not the MySQL form, since the count runs on
          // the source.
          int64_t breaking = CountRowsBreakingCheck(source, table.source, check.expression);
          if (breaking > 0) {
            reason = std::to_string(breaking) + (breaking == 1 ? " row" : " rows") +
                     " of the table break it in SQLite (written while its checks were off), so "
                     "the server would refuse it.";
          }
        } catch (const CZelHostError& failure) {
          // When the count fails, the constraint is left out with the failure as its reason, and
          // the conversion goes on.
          reason = std::string(failure.what());
        }
      }
      if (!reason.empty()) {
        warnings.push_back(what + " is left out: " + reason);
        continue;
      }

      // Its name: its own where MySQL takes it, else one made as MySQL makes them.
      ZelString name;
      if (!check.name.empty()) {
        // The fitted name can differ from the written one, so the tests below look at the fitted
        // one.
        name = FitName(database, zel::FromUtf8(check.name));
        std::string why =
            CheckMySQLName(zel::ToUtf8(name), "CHECK constraint", zel::ToUtf8(info.GetName()));
        // Constraints are named in written order: if an unnamed one already got t_chk_1, a later
        // one that bears this name itself has to give way.
        if (why.empty() && is_taken(name)) {
          why =
              "another CHECK constraint of the database, or a foreign key of the table, has "
              "that name.";
        }
        if (!why.empty()) {
          // The new name is made before the warning, which quotes it.
          name = next_generated();
          warnings.push_back(what + " is written as " + Quoted(name) + ": " + why);
        } else if (name != zel::FromUtf8(check.name)) {
          warnings.push_back(what + " is written as " + Quoted(name) +
                             ": names in these scripts cannot hold any of the characters " +
                             zel::ToUtf8(database.GetGarbageSymbols()) + ".");
        }
      } else {
        name = next_generated();
      }
      // Recorded for the whole database, so that constraints of later tables avoid it too.
      taken.insert(FoldIdentifier(name));
      ZelString sql = u"ALTER TABLE ";
      sql += zel::BackquoteIdentifier(info.GetName());
      sql += u" ADD CONSTRAINT ";
      sql += zel::BackquoteIdentifier(name);
      sql += u" CHECK (";
      sql += expression.text;
      sql += u");";
      // The entry keeps the address of the table's info, which must therefore live as long as
      // target.checks is used.
      target.checks.push_back(
          {sql, "The CHECK constraint " + Quoted(name) + of_table, name, &info});
    }
  }
  // Stands after the loop so that the warning is given once, not per table.
  if (!target.checks.empty() && !floor.ChecksEnforced()) {
    warnings.push_back(
        "The CHECK constraints are written, but servers older than MySQL 8.0.16 or MariaDB "
        "10.2.1 parse them and ignore them, and the script is planned for " +
        floor.Text() + ".");
  }
}
