/*
 * Translates SQLite triggers into MySQL CREATE TRIGGER statements, or leaves them out with a
 * warning that gives the reason. Each trigger's text is cut into tokens, its header is read first
 * because the body's expressions depend on the table, event and timing found there, and the body
 * is then translated statement by statement. A construct without a faithful counterpart throws
 * CZelSqlReadError, which ReadTriggerSql turns into an error text. The triggers that pass are then
 * judged together, since whether MySQL accepts one depends on the tables that the others change
 * and on how many share an event.
 */
#include "host/views/trigger_reader.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "data/sql_literal.h"
#include "host/base/ascii_case.h"
#include "host/base/sentence_text.h"
#include "host/mapping/identifier_folding.h"
#include "host/mapping/mysql_names.h"
#include "host/plan/unfit_names.h"
#include "host/views/row_expression.h"
#include "host/views/source_collations.h"
#include "host/views/sql_select_parser.h"
#include "host/views/sql_tokenizer.h"
#include "script/script_quoting.h"

namespace {

using TokenKind = ZelSqlTokenKind;
using Kind = ZelSqlExpr::Kind;

// The longest MESSAGE_TEXT of MySQL's SIGNAL, in characters.
constexpr size_t kMaxMessageLength = 128;

ZelString Wide(const std::string& utf8) { return zel::FromUtf8(utf8); }

// Ends the translation of the whole trigger: the sentence travels as an exception to
// ReadTriggerSql and from there into a warning, so it has to read well after "is left out: ".
[[noreturn]] void Refuse(const std::string& sentence) { throw CZelSqlReadError(sentence); }
[[noreturn]] void Unsupported(const std::string& what) { Refuse(what + " cannot be converted."); }

// An exact match wins over one that differs in ASCII case. The result points into `tables`, so two
// lookups of one table give the same address, which ChangedTable relies on; null when no table
// matches.
const ZelTriggerTable* FindTable(const std::vector<ZelTriggerTable>& tables,
                                 std::string_view name) {
  for (const ZelTriggerTable& table : tables) {
    if (table.source->name == name) return &table;
  }
  for (const ZelTriggerTable& table : tables) {
    if (EqualsAsciiNoCase(table.source->name, name)) return &table;
  }
  return nullptr;
}

// The column of `table` that SQLite means by `name`, the rowid's names included where the table
// has a column for it; -1 if none.
int ColumnIndex(const ZelSourceTable& table, std::string_view name) {
  // A real column named rowid or oid is found here first and hides the special meaning of that
  // name.
  int index = SourceColumnIndex(table, name);
  if (index >= 0) return index;
  for (const char* rowid : {"rowid", "_rowid_", "oid"}) {
    if (EqualsAsciiNoCase(name, rowid)) return table.rowid_alias;
  }
  return -1;
}

// Gathers pointers into the expression tree, which are good only while the parsed view lives. They
// come in tree order, not necessarily in text order, so Expression sorts them.
void CollectColumns(const ZelSqlExpr& expr, std::vector<const ZelSqlExpr*>& columns) {
  if (expr.kind == Kind::kColumn) columns.push_back(&expr);
  for (const auto& arg : expr.args) CollectColumns(*arg, columns);
}

// Number of characters of a UTF-8 text.
size_t CharacterCount(const std::string& text) {
  // Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx): "é" is C3 A9 and counts as
  // one.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// An expression translated: its MySQL text and the target columns it reads of the changed table.
struct Translated {
  ZelString text;
  // Lets Update notice a value that reads a column assigned earlier in the same statement.
  std::vector<ZelString> changed_table_columns;
};

// Translates one trigger per object: the position and the header's findings stay in the members.
// It keeps references to the SQL, the tables and the target, which must outlive it. Constructing
// it already tokenizes the text and can throw CZelSqlReadError, so it belongs inside the caller's
// try block.
class TriggerTranslator {
 public:
  TriggerTranslator(const std::string& sql, const std::vector<ZelTriggerTable>& tables,
                    const CZelDatabaseInfo& target)
      : sql_(sql), tokens_(TokenizeSql(sql)), tables_(tables), target_(target) {}

  // Joins the translated statements into one compound body. With WHEN NEW.a > 0 and a single
  // DELETE the result has the form BEGIN IF condition THEN DELETE ...; END IF; END. The changes
  // are appended to `out.changes` on the way, in the order of the statements.
  void Translate(ZelMySQLTrigger& out) {
    ReadHeader(out);
    std::vector<ZelString> statements;
    // An END is taken as the trigger's own only where a statement would start. The END of a CASE
    // lies inside a statement, which is consumed whole up to its semicolon.
    while (!IsWord(pos_, "END")) {
      if (KindAt(pos_) == TokenKind::kEnd) Refuse("The statement ends too early.");
      size_t begin = pos_;
      size_t end = FindAtDepthZero(begin, tokens_.size() - 1, {";"}, {});
      if (KindAt(end) == TokenKind::kEnd) Refuse("The statement ends too early.");
      statements.push_back(TranslateStatement(begin, end, out.changes));
      pos_ = end + 1;
    }
    ++pos_;
    if (IsOp(pos_, ";")) ++pos_;
    if (KindAt(pos_) != TokenKind::kEnd) SyntaxError(pos_);
    ZelString body = u"BEGIN ";
    // MySQL's CREATE TRIGGER has no WHEN clause, so the condition wraps all statements in one IF.
    // A condition that is NULL skips them in both systems.
    if (when_) {
      body += u"IF ";
      body += *when_;
      body += u" THEN ";
    }
    for (const ZelString& statement : statements) body += statement + u" ";
    if (when_) body += u"END IF; ";
    out.body = body + u"END";
  }

 private:
  // Tokens.
  TokenKind KindAt(size_t i) const { return tokens_[std::min(i, tokens_.size() - 1)].kind; }
  // Positions past the last token are clamped to it, and it is the kEnd token. Looking ahead with
  // i + 1 therefore needs no bounds check of its own.
  const ZelSqlToken& Token(size_t i) const { return tokens_[std::min(i, tokens_.size() - 1)]; }
  // Only a bare word can match, so a name quoted as "end" or [begin] is never taken for a keyword.
  bool IsWord(size_t i, const char* word) const {
    return KindAt(i) == TokenKind::kName && EqualsAsciiNoCase(Token(i).text, word);
  }
  bool IsOp(size_t i, const char* op) const {
    return KindAt(i) == TokenKind::kOperator && Token(i).text == op;
  }
  // A string counts as a name because SQLite accepts 'name' where a name is required. Bare
  // keywords pass as well, since the tokenizer does not tell them apart from names.
  bool IsName(size_t i) const {
    return KindAt(i) == TokenKind::kName || KindAt(i) == TokenKind::kQuotedName ||
           KindAt(i) == TokenKind::kString;
  }
  void ExpectWord(size_t& i, const char* word) const {
    if (!IsWord(i, word)) SyntaxError(i);
    ++i;
  }
  void ExpectOp(size_t& i, const char* op) const {
    if (!IsOp(i, op)) SyntaxError(i);
    ++i;
  }
  // Returns the name without its quotes and moves `i` past it.
  std::string ExpectName(size_t& i) const {
    if (!IsName(i)) SyntaxError(i);
    return Token(i++).text;
  }
  [[noreturn]] void SyntaxError(size_t i) const { Refuse(SyntaxErrorAt(sql_, Token(i))); }

  // The first token from `begin` (before `end`) that is one of `ops` or `words` outside every
  // parenthesis and CASE ... END; `end` when none is.
  size_t FindAtDepthZero(size_t begin, size_t end, std::initializer_list<const char*> ops,
                         std::initializer_list<const char*> words) const {
    // A CASE inside parentheses is not counted, because its END lies within them too. Searching
    // f(a,b),c for a comma, "(" raises the depth to 1, the comma after a is passed over, ")"
    // brings it back to 0, and the comma before c is returned.
    int parentheses = 0;
    int cases = 0;
    for (size_t i = begin; i < end && KindAt(i) != TokenKind::kEnd; ++i) {
      if (parentheses == 0 && cases == 0) {
        for (const char* op : ops) {
          if (IsOp(i, op)) return i;
        }
        for (const char* word : words) {
          // After a "." the word is a column's name (NEW.begin).
          if (IsWord(i, word) && (i == begin || !IsOp(i - 1, "."))) return i;
        }
      }
      if (IsOp(i, "(")) ++parentheses;
      if (IsOp(i, ")")) --parentheses;
      // The same rule as for the searched words: in NEW.end the word is a column and must not
      // close a CASE.
      const bool keyword = i == begin || !IsOp(i - 1, ".");
      if (parentheses == 0 && keyword && IsWord(i, "CASE")) ++cases;
      if (parentheses == 0 && keyword && IsWord(i, "END") && cases > 0) --cases;
    }
    // A result equal to `end` tells the caller that nothing was found, so the range simply runs to
    // its end.
    return std::min(end, tokens_.size() - 1);
  }

  // The token closing the parenthesis opened at `open`, before `end`.
  size_t CloseOf(size_t open, size_t end) const {
    // `open` must be the position of a "(", which raises the depth to 1; nested pairs raise and
    // lower it again before the matching ")" brings it to 0.
    int depth = 0;
    for (size_t i = open; i < end && KindAt(i) != TokenKind::kEnd; ++i) {
      if (IsOp(i, "(")) ++depth;
      if (IsOp(i, ")") && --depth == 0) return i;
    }
    Refuse("The statement ends before its parentheses close.");
  }

  // Header: CREATE [TEMP] TRIGGER [IF NOT EXISTS] name [BEFORE | AFTER | INSTEAD OF] event ON
  // table [FOR EACH ROW] [WHEN condition] BEGIN.
  void ReadHeader(ZelMySQLTrigger& out) {
    // A reference, so every step below moves pos_ itself and Translate goes on with the first
    // token after BEGIN.
    size_t& i = pos_;
    ExpectWord(i, "CREATE");
    if (IsWord(i, "TEMP") || IsWord(i, "TEMPORARY")) ++i;
    ExpectWord(i, "TRIGGER");
    if (IsWord(i, "IF")) {
      ++i;
      ExpectWord(i, "NOT");
      ExpectWord(i, "EXISTS");
    }
    // The name is read past and dropped; the one that gets written is derived in
    // ReadTargetTriggers from the source trigger's record.
    ExpectName(i);
    if (IsOp(i, ".")) {
      ++i;
      ExpectName(i);
    }
    // SQLite's default when the header names no timing.
    out.timing = "BEFORE";
    if (IsWord(i, "BEFORE") || IsWord(i, "AFTER")) {
      // Upper case is required, as the timing and the event are later compared with literals such
      // as "BEFORE" and "INSERT" and written into the SQL.
      out.timing = AsciiUpper(Token(i++).text);
    } else if (IsWord(i, "INSTEAD")) {
      Refuse(
          "An INSTEAD OF trigger, which acts for a view, cannot be converted: MySQL has no "
          "triggers on views.");
    }
    if (!IsWord(i, "INSERT") && !IsWord(i, "UPDATE") && !IsWord(i, "DELETE")) SyntaxError(i);
    out.event = AsciiUpper(Token(i++).text);
    if (out.event == "UPDATE" && IsWord(i, "OF")) {
      Refuse(
          "A trigger for UPDATE OF some columns cannot be converted: MySQL's triggers fire for "
          "every UPDATE of a row.");
    }
    ExpectWord(i, "ON");
    std::string table = ExpectName(i);
    if (IsOp(i, ".")) {
      ++i;
      table = ExpectName(i);
    }
    // Must be set before the WHEN condition is read, because Expression resolves NEW and OLD
    // against this table.
    own_ = FindTable(tables_, table);
    if (own_ == nullptr) Refuse("Its table " + Quoted(table) + " is not converted.");
    // The source's own spelling, not the one in the trigger's text: ReachesPath compares table
    // names exactly, and ChangedTable records its names in the same spelling.
    out.table = own_->source->name;
    event_ = out.event;
    timing_ = out.timing;
    if (IsWord(i, "FOR")) {
      ++i;
      ExpectWord(i, "EACH");
      ExpectWord(i, "ROW");
    }
    if (IsWord(i, "WHEN")) {
      size_t begin = ++i;
      size_t end = FindAtDepthZero(begin, tokens_.size() - 1, {}, {"BEGIN"});
      // No table is being changed here, so the condition may read columns of NEW and OLD but no
      // unqualified ones.
      when_ = Expression(begin, end, nullptr).text;
      i = end;
    }
    ExpectWord(i, "BEGIN");
  }

  // A table that a statement changes: written, not the trigger's own.
  const ZelTriggerTable& ChangedTable(const std::string& name, const char* event,
                                      std::vector<ZelTriggerChange>& changes) const {
    const ZelTriggerTable* table = FindTable(tables_, name);
    if (table == nullptr) {
      Refuse("It changes " + Quoted(name) + ", which is not among the tables converted.");
    }
    // Comparing addresses is enough, as both pointers come from FindTable on the same vector.
    if (table == own_) {
      Refuse("It changes its own table, which MySQL does not allow in a trigger.");
    }
    // Recorded for ReachesPath, which later follows these changes into other triggers. If the
    // translation fails further on, the record is discarded with the rest of the trigger.
    changes.push_back({table->source->name, event});
    return *table;
  }

  // The target field of the column `name` of `table`, which must be written.
  const CZelFieldInfo& Field(const ZelTriggerTable& table, const std::string& name) const {
    // Source columns and target fields are matched by position: field 2 of the target belongs to
    // column 2 of the source. Reordering either list alone would make triggers write to the wrong
    // columns.
    int index = ColumnIndex(*table.source, name);
    if (index < 0 || static_cast<size_t>(index) >= table.target->Fields.size()) {
      Refuse("The column " + Quoted(name) + " is not a column of the table " +
             Quoted(table.source->name) + ".");
    }
    const CZelFieldInfo& field = *table.target->Fields[static_cast<size_t>(index)];
    if (!field.GetSelected()) {
      Refuse("The column " + Quoted(table.source->name + "." + name) +
             " is not selected for the target.");
    }
    return field;
  }

  // The expression of tokens [begin, end): its column references bound as SQLite binds them in
  // a trigger (a name alone to the changed table `changed`, NEW. and OLD. to the trigger's row),
  // written with their tables, then read by the view reader over those tables.
  Translated Expression(size_t begin, size_t end, const ZelTriggerTable* changed) const {
    // Catches an empty range, such as the middle value in VALUES (1,,2), where the search for the
    // comma stops at once and begin equals end.
    if (begin >= end) Refuse("An expression is missing.");
    const size_t from = Token(begin).begin;
    const std::string text = sql_.substr(from, Token(end - 1).end - from);
    // Makes the lone expression a query that the view parser can read. The parser's offsets then
    // count these 7 bytes too, so they are subtracted below: in NEW.a + b the column b is reported
    // at 15 and lies at 8 in `text`.
    const std::string prefix = "SELECT ";
    ZelSqlView parsed = ParseSqlView(prefix + text);
    // A list such as a, b yields two columns and is refused here.
    if (parsed.select.columns.size() != 1 || !parsed.select.columns[0].expr) {
      Refuse("The text is not one expression.");
    }
    std::vector<const ZelSqlExpr*> columns;
    CollectColumns(*parsed.select.columns[0].expr, columns);
    // The rewriting below copies the text from left to right. A column out of order would lie
    // before `copied`, and the unsigned length column_begin - copied would wrap around.
    std::sort(columns.begin(), columns.end(),
              [](const ZelSqlExpr* a, const ZelSqlExpr* b) { return a->begin < b->begin; });
    std::string rewritten;
    size_t copied = 0;
    bool reads_changed = false, reads_new = false, reads_old = false;
    for (const ZelSqlExpr* column : columns) {
      const size_t column_begin = column->begin - prefix.size();
      const size_t column_end = column->end - prefix.size();
      // Keeps the text between two columns as it stands and replaces just the references. With the
      // changed table t, b + NEW.a becomes t.b + NEW.a, each name quoted.
      rewritten += text.substr(copied, column_begin - copied);
      copied = column_end;
      const ZelTriggerTable* table = nullptr;
      std::string qualifier;
      if (column->table.empty()) {
        if (changed != nullptr && ColumnIndex(*changed->source, column->name) >= 0) {
          table = changed;
          qualifier = changed->source->name;
          reads_changed = true;
        } else if (column->quoted) {
          // SQLite reads a double-quoted name that names no column as a string.
          rewritten += "'" + zel::ToUtf8(zel::ReplaceAll(Wide(column->name), u"'", u"''")) + "'";
          // The string literal already stands in place of the name, and `copied` is past it, so
          // the lookup and the qualifying below do not apply.
          continue;
        } else {
          Refuse("The column " + Quoted(column->name) + " is not found" +
                 (changed ? " in the table " + Quoted(changed->source->name) : std::string()) +
                 " (the trigger's row is NEW or OLD).");
        }
      } else if (changed != nullptr && EqualsAsciiNoCase(column->table, changed->source->name)) {
        // Tested before NEW and OLD, so a changed table that bears one of these names takes
        // precedence over the trigger's row.
        table = changed;
        qualifier = changed->source->name;
        reads_changed = true;
      } else if (EqualsAsciiNoCase(column->table, "new") ||
                 EqualsAsciiNoCase(column->table, "old")) {
        const bool is_new = EqualsAsciiNoCase(column->table, "new");
        // An INSERT has no old row and a DELETE no new one; an UPDATE has both.
        if (is_new ? event_ == "DELETE" : event_ == "INSERT") {
          Refuse(std::string(is_new ? "NEW" : "OLD") + " has no row in a trigger for " + event_ +
                 ".");
        }
        table = own_;
        qualifier = is_new ? "NEW" : "OLD";
        (is_new ? reads_new : reads_old) = true;
      } else {
        Refuse(Quoted(column->table) + " is not a table that the trigger's statement reads.");
      }
      // The name is resolved to a position so that the column's real name is written out. For a
      // table whose key is id INTEGER PRIMARY KEY, NEW.rowid becomes NEW.id.
      int index = ColumnIndex(*table->source, column->name);
      if (index < 0) {
        Refuse("The column " +
               Quoted(column->table.empty() ? column->name : column->table + "." + column->name) +
               " is not found in the table " + Quoted(table->source->name) + ".");
      }
      // The index is at least 0 here, so a table without a column for its rowid, where rowid_alias
      // is -1, never matches. An AFTER trigger may read the key, which has its value by then.
      if (qualifier == "NEW" && timing_ == "BEFORE" && event_ == "INSERT" &&
          index == own_->source->rowid_alias) {
        // A row that gives no key gets it after the BEFORE triggers.
        Refuse("A BEFORE INSERT trigger that reads the new key " +
               Quoted(own_->source->columns[static_cast<size_t>(index)].name) +
               " cannot be converted: where the row gives none, SQLite reads -1 and MySQL 0.");
      }
      rewritten += QuoteSQLiteName(qualifier) + "." +
                   QuoteSQLiteName(table->source->columns[static_cast<size_t>(index)].name);
    }
    rewritten += text.substr(copied);

    // Lists just the tables that the expression really reads. The changed table goes by its own
    // name, while the trigger's table appears under NEW, OLD or both.
    std::vector<ZelExpressionSource> sources;
    // NEW and OLD compare as the columns of the trigger's table do.
    CZelSourceCollations collations;
    if (reads_changed) {
      sources.push_back({changed->source->name, ""});
      AddSourceCollations(*changed->source, collations);
    }
    if (reads_new) sources.push_back({own_->source->name, "NEW"});
    if (reads_old) sources.push_back({own_->source->name, "OLD"});
    if (reads_new || reads_old) AddSourceCollations(*own_->source, collations);
    ZelRowExpression expression;
    std::string error;
    if (!ReadRowExpression(rewritten, sources, target_, collations, ZelRowExpressionRules{},
                           expression, error)) {
      Refuse(error);
    }
    Translated translated;
    translated.text = expression.text;
    for (const ZelExpressionColumn& column : expression.columns) {
      // The changed table is never the trigger's own, which ChangedTable refuses, so its name
      // separates these columns from those of NEW and OLD. They are kept under their target names,
      // the form that Update compares.
      if (reads_changed && column.source == Wide(changed->source->name)) {
        translated.changed_table_columns.push_back(column.target);
      }
    }
    return translated;
  }

  // The statement of tokens [begin, end), without its semicolon.
  ZelString TranslateStatement(size_t begin, size_t end, std::vector<ZelTriggerChange>& changes) {
    // The first word decides. Each of the four translators must consume its range up to `end` or
    // refuse the rest, so that no clause is dropped unnoticed.
    if (IsWord(begin, "INSERT")) return Insert(begin, end, changes);
    if (IsWord(begin, "UPDATE")) return Update(begin, end, changes);
    if (IsWord(begin, "DELETE")) return Delete(begin, end, changes);
    if (IsWord(begin, "SELECT")) return Select(begin, end);
    if (IsWord(begin, "REPLACE")) Unsupported("REPLACE");
    if (IsWord(begin, "WITH")) Unsupported("WITH (a common table expression)");
    SyntaxError(begin);
  }

  // "OR <conflict>" after INSERT or UPDATE.
  void RefuseConflictClause(size_t i, const char* statement) const {
    if (IsWord(i, "OR")) {
      Unsupported(std::string(statement) + " OR " + AsciiUpper(Token(i + 1).text));
    }
  }

  // INDEXED BY and NOT INDEXED steer SQLite's choice of an index and do not change which rows are
  // meant, so they are read past without a trace.
  void SkipIndexHint(size_t& i) const {
    if (IsWord(i, "INDEXED")) {
      ++i;
      ExpectWord(i, "BY");
      ExpectName(i);
    } else if (IsWord(i, "NOT") && IsWord(i + 1, "INDEXED")) {
      i += 2;
    }
  }

  // What may follow a statement's WHERE clause and is refused.
  void RefuseTail(size_t i, size_t end) const {
    // Having reached the end is the normal case. Anything left over is refused, because ignoring a
    // LIMIT, for instance, would change more rows than SQLite does.
    if (i >= end) return;
    if (IsWord(i, "RETURNING")) Unsupported("RETURNING");
    if (IsWord(i, "ORDER") || IsWord(i, "LIMIT")) Unsupported("ORDER BY or LIMIT in a statement");
    SyntaxError(i);
  }

  // Writes INSERT INTO with an explicit column list even where the source has none, and keeps
  // several rows of VALUES together in one statement.
  ZelString Insert(size_t begin, size_t end, std::vector<ZelTriggerChange>& changes) {
    size_t i = begin + 1;
    RefuseConflictClause(i, "INSERT");
    ExpectWord(i, "INTO");
    const ZelTriggerTable& table = ChangedTable(ExpectName(i), "INSERT", changes);
    if (IsOp(i, ".")) Unsupported("A qualified table name");
    if (IsWord(i, "AS")) Unsupported("An alias of the table an INSERT fills");
    std::vector<const CZelFieldInfo*> fields;
    if (IsOp(i, "(")) {
      ++i;
      while (true) {
        fields.push_back(&Field(table, ExpectName(i)));
        if (!IsOp(i, ",")) break;
        ++i;
      }
      ExpectOp(i, ")");
    }
    ZelString text = u"INSERT INTO ";
    text += zel::BackquoteIdentifier(table.target->GetName());
    text += u" ";
    // MySQL has no DEFAULT VALUES; an empty column list with an empty row means the same.
    if (IsWord(i, "DEFAULT") && IsWord(i + 1, "VALUES")) {
      if (!fields.empty()) SyntaxError(i);
      i += 2;
      RefuseTail(i, end);
      return text + u"() VALUES ();";
    }
    if (IsWord(i, "SELECT") || IsWord(i, "WITH")) Unsupported("INSERT ... SELECT (a sub-query)");
    // Without a column list the values belong to all columns that are not generated, in the
    // table's order. Each goes through Field, so a single column left out of the target refuses
    // the trigger instead of shifting the values.
    if (fields.empty()) {
      for (size_t c = 0; c < table.source->columns.size(); ++c) {
        if (!table.source->columns[c].generated) {
          fields.push_back(&Field(table, table.source->columns[c].name));
        }
      }
    }
    text += u"(";
    for (size_t f = 0; f < fields.size(); ++f) {
      if (f) text += u",";
      text += zel::BackquoteIdentifier(fields[f]->GetName());
    }
    text += u") VALUES ";
    ExpectWord(i, "VALUES");
    for (bool first = true;; first = false) {
      if (!IsOp(i, "(")) SyntaxError(i);
      // Bounds the search for commas to this row, so the last value ends at the closing
      // parenthesis.
      const size_t close = CloseOf(i, end);
      std::vector<ZelString> values;
      for (size_t value = i + 1; value < close;) {
        size_t value_end = FindAtDepthZero(value, close, {","}, {});
        // Unlike in an UPDATE there is no existing row to read, so a value may use NEW and OLD but
        // no column of the filled table.
        values.push_back(Expression(value, value_end, nullptr).text);
        value = value_end + 1;
      }
      // Checked for each row, since the columns may come from the table's definition and not from
      // the trigger's text.
      if (values.size() != fields.size()) {
        Refuse("The INSERT gives " + std::to_string(values.size()) + " values for " +
               std::to_string(fields.size()) + " columns.");
      }
      text += first ? u"(" : u",(";
      for (size_t v = 0; v < values.size(); ++v) {
        if (v) text += u",";
        text += values[v];
      }
      text += u")";
      i = close + 1;
      if (!IsOp(i, ",")) break;
      ++i;
    }
    if (IsWord(i, "ON")) Unsupported("ON CONFLICT (an upsert)");
    RefuseTail(i, end);
    return text + u";";
  }

  // Translates the assignments in their written order, because the order matters to MySQL, and
  // then the WHERE clause. An unqualified column in a value or the condition belongs to the table
  // being updated.
  ZelString Update(size_t begin, size_t end, std::vector<ZelTriggerChange>& changes) {
    size_t i = begin + 1;
    RefuseConflictClause(i, "UPDATE");
    const ZelTriggerTable& table = ChangedTable(ExpectName(i), "UPDATE", changes);
    if (IsOp(i, ".")) Unsupported("A qualified table name");
    if (IsWord(i, "AS")) Unsupported("An alias of the table an UPDATE changes");
    SkipIndexHint(i);
    ExpectWord(i, "SET");
    ZelString text = u"UPDATE ";
    text += zel::BackquoteIdentifier(table.target->GetName());
    text += u" SET ";
    std::vector<ZelString> assigned;
    for (bool first = true;; first = false) {
      if (IsOp(i, "(")) Unsupported("An assignment of a row value");
      const CZelFieldInfo& field = Field(table, ExpectName(i));
      ExpectOp(i, "=");
      // The value ends at the next assignment or at a clause that may follow SET; a comma inside a
      // call or sub-expression lies in parentheses and is passed over.
      size_t value_end =
          FindAtDepthZero(i, end, {","}, {"WHERE", "FROM", "ORDER", "LIMIT", "RETURNING"});
      Translated value = Expression(i, value_end, &table);
      // MySQL's single-table UPDATE assigns from left to right, a later value reading the new
      // value of a column set before it; SQLite reads every old value.
      for (const ZelString& read : value.changed_table_columns) {
        // SET a = b, b = a is refused: when the second value is checked, a is already in
        // `assigned`. SET a = a + 1 passes, as a column is added only after its own value has been
        // checked.
        if (std::find(assigned.begin(), assigned.end(), read) != assigned.end()) {
          Refuse("The UPDATE reads the column " + Quoted(read) +
                 " after setting it, which MySQL reads as the new value and SQLite as the old.");
        }
      }
      assigned.push_back(field.GetName());
      if (!first) text += u",";
      text += zel::BackquoteIdentifier(field.GetName());
      text += u" = ";
      text += value.text;
      i = value_end;
      if (!IsOp(i, ",")) break;
      ++i;
    }
    if (IsWord(i, "FROM")) Unsupported("UPDATE ... FROM");
    text += Where(i, end, &table);
    return text + u";";
  }

  // Has no conflict clause to look for; otherwise it treats the table name, index hint and
  // condition as Update does.
  ZelString Delete(size_t begin, size_t end, std::vector<ZelTriggerChange>& changes) {
    size_t i = begin + 1;
    ExpectWord(i, "FROM");
    const ZelTriggerTable& table = ChangedTable(ExpectName(i), "DELETE", changes);
    if (IsOp(i, ".")) Unsupported("A qualified table name");
    if (IsWord(i, "AS")) Unsupported("An alias of the table a DELETE empties");
    SkipIndexHint(i);
    ZelString text = u"DELETE FROM ";
    text += zel::BackquoteIdentifier(table.target->GetName());
    text += Where(i, end, &table);
    return text + u";";
  }

  // " WHERE condition" when the statement has one, else "".
  ZelString Where(size_t i, size_t end, const ZelTriggerTable* changed) const {
    ZelString text;
    if (IsWord(i, "WHERE")) {
      // Stops at the clauses that RefuseTail knows, so that they are refused by name and not read
      // as part of the condition.
      size_t condition_end = FindAtDepthZero(i + 1, end, {}, {"ORDER", "LIMIT", "RETURNING"});
      text = u" WHERE ";
      text += Expression(i + 1, condition_end, changed).text;
      i = condition_end;
    }
    RefuseTail(i, end);
    return text;
  }

  // SELECT RAISE(...) [WHERE condition], or SELECT CASE WHEN condition THEN RAISE(...) ... END
  // [WHERE condition]: IF ... THEN SIGNAL ...; END IF.
  ZelString Select(size_t begin, size_t end) {
    // A trigger's SELECT returns nothing to anyone, so RAISE is the effect worth carrying over.
    // `signal` holds either one SIGNAL or a complete IF statement, and both end with a semicolon.
    size_t i = begin + 1;
    ZelString signal;
    if (IsWord(i, "RAISE")) {
      signal = Raise(i, end);
    } else if (IsWord(i, "CASE")) {
      ++i;
      if (!IsWord(i, "WHEN")) Unsupported("CASE with an operand around RAISE");
      ZelString branches;
      // The branches become IF ... ELSEIF ..., which keeps CASE's rule that the first true
      // condition wins. CASE WHEN NEW.a < 0 THEN RAISE(ABORT, 'x') END gives IF, the test, THEN
      // SIGNAL ...; END IF;.
      while (IsWord(i, "WHEN")) {
        size_t condition = i + 1;
        size_t then = FindAtDepthZero(condition, end, {}, {"THEN"});
        ZelString test = Expression(condition, then, nullptr).text;
        i = then;
        ExpectWord(i, "THEN");
        if (!IsWord(i, "RAISE"))
          Unsupported("A CASE branch other than RAISE in a SELECT statement");
        branches += branches.empty() ? u"IF " : u" ELSEIF ";
        branches += test;
        branches += u" THEN ";
        branches += Raise(i, end);
      }
      // ELSE NULL does nothing, so it is read past; any other ELSE value is a syntax error here.
      if (IsWord(i, "ELSE")) {
        ++i;
        ExpectWord(i, "NULL");
      }
      ExpectWord(i, "END");
      signal = branches + u" END IF;";
    } else {
      Unsupported("A SELECT statement other than one of RAISE");
    }
    if (i >= end) return signal;
    if (!IsWord(i, "WHERE")) {
      if (IsWord(i, "FROM")) Unsupported("RAISE in a SELECT with FROM");
      SyntaxError(i);
    }
    // Stops at GROUP as well, which RefuseTail then reports as a syntax error.
    size_t condition_end = FindAtDepthZero(i + 1, end, {}, {"GROUP", "ORDER", "LIMIT"});
    ZelString test = Expression(i + 1, condition_end, nullptr).text;
    RefuseTail(condition_end, end);
    // Wraps what was built above, so a CASE with a WHERE ends up as one IF inside another.
    ZelString text = u"IF ";
    text += test;
    text += u" THEN ";
    text += signal;
    text += u" END IF;";
    return text;
  }

  // RAISE(ABORT, 'message') at `i` as SIGNAL; `i` moves past it.
  ZelString Raise(size_t& i, size_t end) const {
    // `i` stands on the word RAISE. ABORT is the one action accepted, because it undoes the
    // current statement and reports an error, as an unhandled SIGNAL does in MySQL.
    ++i;
    ExpectOp(i, "(");
    if (IsWord(i, "IGNORE")) {
      Refuse(
          "RAISE(IGNORE) cannot be converted: MySQL cannot end a trigger's statement without "
          "an error.");
    }
    if (IsWord(i, "FAIL")) {
      Refuse(
          "RAISE(FAIL) cannot be converted: SQLite keeps what the statement changed before "
          "it, MySQL undoes it.");
    }
    if (IsWord(i, "ROLLBACK")) {
      Refuse(
          "RAISE(ROLLBACK) cannot be converted: SQLite undoes the whole transaction, MySQL "
          "only the statement.");
    }
    ExpectWord(i, "ABORT");
    ExpectOp(i, ",");
    if (KindAt(i) != TokenKind::kString) Unsupported("A RAISE message other than a string literal");
    std::string message = Token(i++).text;
    ExpectOp(i, ")");
    // After the closing parenthesis `i` may equal `end` but not pass it, or the call would have
    // run beyond its statement.
    if (i > end) SyntaxError(end);
    if (CharacterCount(message) > kMaxMessageLength) {
      Refuse("A RAISE message longer than " + std::to_string(kMaxMessageLength) +
             " characters cannot be converted: MySQL's SIGNAL takes no longer one.");
    }
    // SQLSTATE 45000 is MySQL's general state for errors that a user defines.
    ZelString signal = u"SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = ";
    signal += zel::SqlStringLiteral(Wide(message));
    signal += u";";
    return signal;
  }

  const std::string& sql_;
  std::vector<ZelSqlToken> tokens_;
  const std::vector<ZelTriggerTable>& tables_;
  const CZelDatabaseInfo& target_;
  // The next token of the header or of the list of statements. The statement translators work on
  // their own index and leave this one alone.
  size_t pos_ = 0;
  // Set by ReadHeader, null before; it points into `tables_`.
  const ZelTriggerTable* own_ = nullptr;
  std::string event_;
  std::string timing_;
  // The translated WHEN condition, absent when the trigger has none.
  std::optional<ZelString> when_;
};

// A trigger that is to be written, in writing order.
struct Carried {
  ZelMySQLTrigger trigger;
  // The name as written to MySQL, whereas trigger.table keeps the source's spelling.
  ZelString name;
  const CZelTableInfo* table = nullptr;
  // The opening words of this trigger's later warnings.
  std::string what;
  // Cleared to mark a trigger as left out without disturbing the vector while it is still being
  // walked.
  bool kept = true;
};

// What following a trigger's changes through the triggers they set off finds.
enum class Reach { kNone, kUsedTable, kTooMany };

// The steps a trigger's changes are followed for, at most: beyond, the trigger is left out
// rather than judged.
constexpr size_t kReachSteps = 100000;

// Whether the changes reach, through the triggers they set off, a table of `path` (the tables
// that the statements before them use); `steps` counts down the work left.
Reach ReachesPath(const std::vector<ZelTriggerChange>& changes, const std::vector<Carried>& all,
                  std::vector<std::string>& path, size_t& steps) {
  // A depth-first search with `path` as its stack. Suppose a trigger on A inserts into B, and B's
  // INSERT trigger updates A: the path starts as A, B is pushed, and the change to A is found on
  // it, so the result is kUsedTable.
  for (const ZelTriggerChange& change : changes) {
    // The budget is shared by the whole search and not given per level, which bounds the work even
    // where triggers branch widely.
    if (steps == 0) return Reach::kTooMany;
    --steps;
    if (std::find(path.begin(), path.end(), change.table) != path.end()) return Reach::kUsedTable;
    // The table counts as used while the triggers set off by this change are followed, and is
    // released afterwards so that the next statement is judged without it.
    path.push_back(change.table);
    for (const Carried& next : all) {
      if (next.trigger.table != change.table || next.trigger.event != change.event) continue;
      Reach reach = ReachesPath(next.trigger.changes, all, path, steps);
      if (reach != Reach::kNone) return reach;
    }
    path.pop_back();
  }
  return Reach::kNone;
}

// The foreign key of `table` whose action changes its rows by `event` (a DELETE trigger and ON
// DELETE CASCADE; an UPDATE trigger and ON UPDATE CASCADE or SET NULL, or ON DELETE SET NULL),
// as "the ON DELETE CASCADE action of the foreign key \"k\""; empty when none. MySQL fires no
// trigger for the changes of foreign-key actions.
std::string ForeignKeyActionUnseen(const CZelTableInfo& table, const std::string& event) {
  // Called just for actions that change rows, so what is neither CASCADE nor SET NULL is SET
  // DEFAULT.
  auto word = [](ForeignActions action) {
    return action == faCascade ? "CASCADE" : action == faSetNull ? "SET NULL" : "SET DEFAULT";
  };
  for (const auto& key : table.ForeignKeys) {
    if (!key->GetSelected()) continue;
    const ForeignActions on_delete = key->GetActionDelete();
    const ForeignActions on_update = key->GetActionUpdate();
    std::string clause;
    // A cascading delete removes rows of this table and would concern a DELETE trigger. SET NULL
    // and SET DEFAULT rewrite rows, so they concern an UPDATE trigger even when they come from ON
    // DELETE. The first key that matches is the one reported.
    if (event == "DELETE" && on_delete == faCascade) {
      clause = "ON DELETE CASCADE";
    } else if (event == "UPDATE" && on_update != faNoAction && on_update != faRestrict) {
      clause = std::string("ON UPDATE ") + word(on_update);
    } else if (event == "UPDATE" && (on_delete == faSetNull || on_delete == faSetDefault)) {
      clause = std::string("ON DELETE ") + word(on_delete);
    }
    if (!clause.empty()) {
      return "the " + clause + " action of the foreign key " + Quoted(key->GetName());
    }
  }
  return "";
}

}  // namespace

bool ReadTriggerSql(const std::string& sql, const std::vector<ZelTriggerTable>& tables,
                    const CZelDatabaseInfo& target, ZelMySQLTrigger& out, std::string& error) {
  // `out` is assigned only after a complete translation, so on failure it stays as it was and
  // `error` holds the sentence. Exceptions of other types pass through to the caller.
  try {
    if (!zel::IsValidUtf8(sql)) Refuse("The trigger's SQL is not valid UTF-8.");
    ZelMySQLTrigger trigger;
    TriggerTranslator(sql, tables, target).Translate(trigger);
    out = std::move(trigger);
    return true;
  } catch (const CZelSqlReadError& failure) {
    error = failure.what();
    return false;
  }
}

// Works in stages whose order matters: translate and name every trigger, drop those that reach a
// table in use, then thin out events with several triggers where the server takes one, and finally
// write the rest. The later stages need the complete list of survivors from the stage before.
void ReadTargetTriggers(ZelTargetDatabase& target, const ZelConversionPlan& plan,
                        const std::vector<ZelSourceTrigger>& triggers, const ZelServerFloor& floor,
                        std::vector<std::string>& warnings) {
  const CZelDatabaseInfo& database = *target.database;
  std::vector<ZelTriggerTable> tables;
  // Plan tables and target tables are paired by position. Only tables that are written go in, so a
  // trigger that changes any other is refused by ChangedTable.
  for (size_t t = 0; t < plan.tables.size() && t < target.tables.size(); ++t) {
    const CZelTableInfo* info = target.tables[t];
    if (info->GetSelected() && info->GetCopyStructure()) {
      tables.push_back({&plan.tables[t].source, info});
    }
  }
  std::vector<Carried> carried;
  std::set<ZelString> names;  // folded as the server compares names
  // Newest first: the order in which SQLite fires them and MySQL fires what it creates first.
  for (size_t k = triggers.size(); k-- > 0;) {
    const ZelSourceTrigger& trigger = triggers[k];
    const ZelTriggerTable* on = FindTable(tables, trigger.table);
    const CZelQueryInfo* view = nullptr;
    // The trigger's table is not written, or its owner is a view. The names are looked up again
    // among everything the target knows to tell which, and whether a warning is due.
    if (on == nullptr) {
      for (const auto& query : database.Queries) {
        if (EqualsAsciiNoCase(zel::ToUtf8(query->GetSrcName()), trigger.table)) view = query.get();
      }
      const CZelTableInfo* table = nullptr;
      for (const auto& info : database.Tables) {
        if (EqualsAsciiNoCase(zel::ToUtf8(info->GetSrcName()), trigger.table)) table = info.get();
      }
      // Of a table or view that the conversion does not take at all (--tables, --no-views).
      if (view == nullptr && table == nullptr) continue;
      if (view == nullptr || !view->GetSelected()) {
        const bool of_view = view != nullptr;
        warnings.push_back(
            "The trigger " + Quoted(trigger.name) + " of the " +
            (of_view ? "view " + Quoted(view->GetName()) : "table " + Quoted(table->GetName())) +
            " is left out: the " + (of_view ? "view" : "table") + " is not written.");
        continue;
      }
    }
    const ZelString owner = on ? on->target->GetName() : view->GetName();
    const std::string what = "The trigger " + Quoted(trigger.name) + " of the " +
                             (on ? "table " : "view ") + Quoted(owner);
    Carried entry;
    std::string error;
    // A trigger on a written view gets this far as well, so that its warning gives the
    // translator's own reason.
    if (!ReadTriggerSql(trigger.sql, tables, database, entry.trigger, error)) {
      warnings.push_back(what + " is left out: " + error);
      continue;
    }
    entry.name = FitName(database, Wide(trigger.name));
    std::string refused = CheckMySQLName(zel::ToUtf8(entry.name), "trigger", zel::ToUtf8(owner));
    if (!refused.empty()) {
      warnings.push_back(what + " is left out: " + refused);
      continue;
    }
    // A name is claimed only by a trigger that has passed the checks above. As the walk goes from
    // the newest to the oldest, the newer of two clashing triggers keeps it.
    if (!names.insert(FoldIdentifier(entry.name)).second) {
      warnings.push_back(what + " is left out: another trigger is written as " +
                         Quoted(entry.name) + ".");
      continue;
    }
    if (entry.name != Wide(trigger.name)) {
      warnings.push_back(what + " is written as " + Quoted(entry.name) +
                         ": names in these scripts cannot hold any of the characters " +
                         zel::ToUtf8(database.GetGarbageSymbols()) + ".");
    }
    if (on == nullptr) continue;  // a view's trigger is always refused above
    entry.table = on->target;
    entry.what = "The trigger " + Quoted(entry.name) + " of the table " + Quoted(owner);
    // Appending keeps the order newest first, in which the triggers are finally written.
    carried.push_back(std::move(entry));
  }

  // MySQL refuses a trigger's statement on a table that the statement setting it off uses.
  for (Carried& entry : carried) {
    // The path starts with the trigger's own table, which the statement that fires it is already
    // using.
    std::vector<std::string> path{entry.trigger.table};
    size_t steps = kReachSteps;
    Reach reach = ReachesPath(entry.trigger.changes, carried, path, steps);
    if (reach == Reach::kNone) continue;
    // Only marked here: the searches for the other entries still run through this trigger, so the
    // verdicts do not depend on the order of the list.
    entry.kept = false;
    warnings.push_back(entry.what + " is left out: " +
                       (reach == Reach::kUsedTable
                            ? "through the triggers it sets off, it changes a table that the "
                              "statement setting it off already uses, which MySQL refuses."
                            : "the triggers it sets off are too many to follow, so whether MySQL "
                              "refuses it is not known."));
  }
  // Done before the check per event, so that a trigger left out does not take the place of one
  // that could be written. The pointers collected below also need a vector that no longer changes.
  std::erase_if(carried, [](const Carried& entry) { return !entry.kept; });

  std::map<std::string, const Carried*> first_of_event;
  for (Carried& entry : carried) {
    if (floor.MultipleTriggersPerEvent()) break;
    // Identifies table, timing and event together, for example orders, a line break, then BEFORE
    // INSERT.
    const std::string key =
        entry.trigger.table + "\n" + entry.trigger.timing + " " + entry.trigger.event;
    // The first entry for a key is the newest trigger, which stays; older ones are marked and
    // named in a warning.
    auto [first, fresh] = first_of_event.emplace(key, &entry);
    if (fresh) continue;
    entry.kept = false;
    warnings.push_back(entry.what + " is left out: the trigger " + Quoted(first->second->name) +
                       " is written for " + entry.trigger.timing + " " + entry.trigger.event +
                       " on the table, and servers before MySQL 5.7.2 and MariaDB 10.2.3 take "
                       "one trigger for one table, time and event; the script is planned for " +
                       floor.Text() + ".");
  }
  for (const Carried& entry : carried) {
    if (!entry.kept) continue;
    // This costs the trigger nothing but a warning: it is still written, since it works for
    // ordinary statements.
    if (std::string action = ForeignKeyActionUnseen(*entry.table, entry.trigger.event);
        !action.empty()) {
      warnings.push_back(entry.what + " is written, but MySQL does not fire it for the rows that " +
                         action + " changes, where SQLite (with its foreign keys on) does.");
    }
    // Uses the target's names for trigger and table; the timing and event are the upper-case words
    // from the header.
    ZelString sql = u"CREATE TRIGGER ";
    sql += zel::BackquoteIdentifier(entry.name);
    sql += u" ";
    sql += Wide(entry.trigger.timing);
    sql += u" ";
    sql += Wide(entry.trigger.event);
    sql += u" ON ";
    sql += zel::BackquoteIdentifier(entry.table->GetName());
    sql += u" FOR EACH ROW ";
    sql += entry.trigger.body;
    target.triggers.push_back({sql, entry.what, entry.name, entry.table});
  }
}
