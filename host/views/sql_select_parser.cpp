// Recursive descent over the tokens, one function per level of SQLite's operator precedence,
// loosest first: OR; AND; NOT; the equality level (= == != <> IS, IN, LIKE, BETWEEN, ISNULL,
// NOTNULL); < <= > >=; the bitwise operators; + -; * / %; || and the JSON operators; unary
// - + ~; COLLATE; then the primaries.
#include "host/views/sql_select_parser.h"

#include <algorithm>
#include <cctype>

#include "host/base/ascii_case.h"
#include "host/base/sentence_text.h"

namespace {

using Kind = ZelSqlExpr::Kind;

// `text` is the keyword `word` (upper case) in any letter case.
bool EqualsWord(std::string_view text, std::string_view word) {
  return EqualsAsciiNoCase(text, word);
}

// Keywords that SQLite never reads as a name when written bare.
bool IsReserved(std::string_view word) {
  // Join words such as LEFT and CROSS are absent, since they may serve as names; EndsAliasPosition
  // adds them where a bare alias is looked for.
  static const char* const kReserved[] = {
      "ADD",        "ALL",         "ALTER",      "AND",     "AS",       "AUTOINCREMENT",
      "BETWEEN",    "CASE",        "CHECK",      "COLLATE", "COMMIT",   "CONSTRAINT",
      "CREATE",     "DEFAULT",     "DEFERRABLE", "DELETE",  "DISTINCT", "DROP",
      "ELSE",       "ESCAPE",      "EXCEPT",     "EXISTS",  "FOREIGN",  "FROM",
      "GROUP",      "HAVING",      "IN",         "INDEX",   "INSERT",   "INTERSECT",
      "INTO",       "IS",          "ISNULL",     "JOIN",    "LIMIT",    "NOT",
      "NOTNULL",    "NULL",        "ON",         "OR",      "ORDER",    "PRIMARY",
      "REFERENCES", "RETURNING",   "SELECT",     "SET",     "TABLE",    "THEN",
      "TO",         "TRANSACTION", "UNION",      "UNIQUE",  "UPDATE",   "USING",
      "VALUES",     "WHEN",        "WHERE",      "WINDOW",
  };
  for (const char* reserved : kReserved) {
    if (EqualsWord(word, reserved)) return true;
  }
  return false;
}

// Words that may be names elsewhere but cannot stand as an alias written without AS.
bool EndsAliasPosition(std::string_view word) {
  // Without these, FROM a LEFT JOIN b would take LEFT as the alias of a and then fail to see an
  // outer join.
  static const char* const kWords[] = {"CROSS", "INNER", "LEFT",    "NATURAL", "OUTER",
                                       "RIGHT", "FULL",  "INDEXED", "ASC",     "DESC",
                                       "NULLS", "OVER",  "FILTER"};
  for (const char* w : kWords) {
    if (EqualsWord(word, w)) return true;
  }
  return IsReserved(word);
}

// Used for SQL that is recognised but has no conversion, so that the message names the construct;
// SyntaxError is for text that does not parse.
[[noreturn]] void Unsupported(const std::string& what) {
  throw CZelSqlReadError(what + " cannot be converted.");
}

// Walks the token list once with pos_ and builds the tree as it goes. The Is functions only look,
// the Accept functions step over a token when it matches, and the Expect functions throw when it
// does not. Each level of precedence parses its operands through the next tighter level and joins
// them in a loop, which makes binary operators group to the left. The first problem throws
// CZelSqlReadError; there is no recovery.
class Parser {
 public:
  // The list must hold at least one token, as Peek counts back from its size, and must end with
  // the kEnd token that ParseView checks for.
  Parser(std::string_view sql, std::vector<ZelSqlToken> tokens)
      : sql_(sql), tokens_(std::move(tokens)) {}

  ZelSqlView ParseView() {
    ZelSqlView view;
    // The CREATE VIEW head is optional: a bare SELECT is read in the same way, which leaves
    // column_names empty.
    if (AcceptWord("CREATE")) {
      if (!AcceptWord("TEMP")) AcceptWord("TEMPORARY");
      ExpectWord("VIEW");
      if (AcceptWord("IF")) {
        ExpectWord("NOT");
        ExpectWord("EXISTS");
      }
      // The view's own name, with or without a schema, is checked for form and then dropped.
      ParseName();
      if (AcceptOp(".")) ParseName();
      if (AcceptOp("(")) {
        do {
          view.column_names.push_back(ParseName());
        } while (AcceptOp(","));
        ExpectOp(")");
      }
      ExpectWord("AS");
    }
    // Checked before ParseSelect, which would report these two only as a syntax error.
    if (IsWord("WITH")) Unsupported("WITH (a common table expression)");
    if (IsWord("VALUES")) Unsupported("VALUES");
    view.select = ParseSelect();
    AcceptOp(";");
    // Whatever follows the select and one optional semicolon is an error, so a second statement is
    // not silently ignored.
    if (Peek().kind != ZelSqlTokenKind::kEnd) SyntaxError();
    return view;
  }

 private:
  // Tokens.
  const ZelSqlToken& Peek(size_t ahead = 0) const {
    // Looking beyond the end gives the last token again, so callers may look several tokens ahead
    // without checking bounds.
    return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
  }
  const ZelSqlToken& Next() {
    const ZelSqlToken& token = tokens_[pos_];
    // The position stops at the last token. The reference returned stays valid after further
    // steps, because the list is not changed while parsing.
    if (pos_ + 1 < tokens_.size()) ++pos_;
    // Nodes take their end from here, so a node's end must be set before any token that does not
    // belong to it is consumed.
    last_end_ = token.end;
    return token;
  }
  bool IsWord(const char* word, size_t ahead = 0) const {
    const ZelSqlToken& token = Peek(ahead);
    // Only bare words can be keywords: a quoted "select" has another kind and remains a name.
    return token.kind == ZelSqlTokenKind::kName && EqualsWord(token.text, word);
  }
  bool IsOp(const char* op, size_t ahead = 0) const {
    const ZelSqlToken& token = Peek(ahead);
    return token.kind == ZelSqlTokenKind::kOperator && token.text == op;
  }
  bool AcceptWord(const char* word) {
    if (!IsWord(word)) return false;
    Next();
    return true;
  }
  bool AcceptOp(const char* op) {
    if (!IsOp(op)) return false;
    Next();
    return true;
  }
  void ExpectWord(const char* word) {
    if (!AcceptWord(word)) SyntaxError();
  }
  void ExpectOp(const char* op) {
    if (!AcceptOp(op)) SyntaxError();
  }
  [[noreturn]] void SyntaxError() const { throw CZelSqlReadError(SyntaxErrorAt(sql_, Peek())); }

  // A token that names something: a quoted name, or a bare word that is not reserved.
  bool IsName(size_t ahead = 0) const {
    const ZelSqlToken& token = Peek(ahead);
    return token.kind == ZelSqlTokenKind::kQuotedName ||
           (token.kind == ZelSqlTokenKind::kName && !IsReserved(token.text));
  }
  std::string ParseName() {
    if (!IsName()) SyntaxError();
    return Next().text;
  }
  // An alias after AS (a name or a string), or written without AS.
  bool ParseAlias(std::string& alias) {
    // After AS only reserved words are barred, so AS left is accepted, while a bare left is taken
    // as the start of a join.
    if (AcceptWord("AS")) {
      if (Peek().kind == ZelSqlTokenKind::kString) {
        alias = Next().text;
      } else {
        alias = ParseName();
      }
      return true;
    }
    const ZelSqlToken& token = Peek();
    if (token.kind == ZelSqlTokenKind::kQuotedName || token.kind == ZelSqlTokenKind::kString ||
        (token.kind == ZelSqlTokenKind::kName && !EndsAliasPosition(token.text))) {
      alias = Next().text;
      return true;
    }
    return false;
  }

  // Statement.
  ZelSqlSelect ParseSelect() {
    // Clauses are tried in SQL's fixed order. One that stands out of place is not consumed and
    // ends up as a syntax error in ParseView.
    ZelSqlSelect select;
    ExpectWord("SELECT");
    if (AcceptWord("DISTINCT")) {
      select.distinct = true;
    } else if (AcceptWord("ALL")) {
      select.all = true;
    }
    do {
      select.columns.push_back(ParseResultColumn());
    } while (AcceptOp(","));
    if (AcceptWord("FROM")) ParseFrom(select);
    if (AcceptWord("WHERE")) select.where = ParseExpr();
    if (AcceptWord("GROUP")) {
      ExpectWord("BY");
      do {
        select.group_by.push_back(ParseExpr());
      } while (AcceptOp(","));
    }
    // These refusals stand where the clause could begin, so that the sentence names the clause and
    // not just an unexpected word.
    if (IsWord("HAVING")) Unsupported("HAVING");
    if (IsWord("WINDOW")) Unsupported("A window definition (WINDOW)");
    for (const char* compound : {"UNION", "EXCEPT", "INTERSECT"}) {
      if (IsWord(compound)) Unsupported(std::string(compound) + " (a compound select)");
    }
    if (AcceptWord("ORDER")) {
      ExpectWord("BY");
      do {
        ZelSqlOrderTerm term;
        term.expr = ParseExpr();
        if (AcceptWord("ASC")) {
          term.direction = "ASC";
        } else if (AcceptWord("DESC")) {
          term.direction = "DESC";
        }
        if (IsWord("NULLS")) Unsupported("NULLS FIRST and NULLS LAST");
        select.order_by.push_back(std::move(term));
      } while (AcceptOp(","));
    }
    if (AcceptWord("LIMIT")) {
      select.has_limit = true;
      // The meaning of the first number depends on what follows it: LIMIT 10 OFFSET 5 and LIMIT 5,
      // 10 both give limit 10 and offset 5.
      int64_t first = ParseLimitNumber();
      if (AcceptWord("OFFSET")) {
        select.limit = first;
        select.offset = ParseLimitNumber();
      } else if (AcceptOp(",")) {
        select.offset = first;
        select.limit = ParseLimitNumber();
      } else {
        select.limit = first;
      }
    }
    return select;
  }

  // The sign is an operator token of its own and is applied last: LIMIT -1 is read as the digits 1
  // and returned as -1.
  int64_t ParseLimitNumber() {
    bool negative = false;
    if (AcceptOp("-")) {
      negative = true;
    } else {
      AcceptOp("+");
    }
    const ZelSqlToken& token = Peek();
    // Rejects forms such as 1.5, 1e3 and 0x10, which hold a character outside the permitted set.
    if (token.kind != ZelSqlTokenKind::kNumber ||
        token.text.find_first_not_of("0123456789-") != std::string::npos) {
      Unsupported("A LIMIT or OFFSET other than an integer");
    }
    std::string digits = Next().text;
    // Beyond what a 32-bit count holds; the reader refuses these too.
    if (digits.size() > 12) Unsupported("A LIMIT or OFFSET this large");
    // At most 12 characters are left, far below the 19 digits that 64 bits can hold, so the
    // conversion does not overflow.
    int64_t value = std::stoll(digits);
    return negative ? -value : value;
  }

  ZelSqlResultColumn ParseResultColumn() {
    ZelSqlResultColumn column;
    if (AcceptOp("*")) {
      column.kind = ZelSqlResultColumn::Kind::kStar;
      return column;
    }
    // table.* or schema.table.*
    if (IsName() && IsOp(".", 1) && IsOp("*", 2)) {
      // The whole pattern is matched by looking ahead before anything is consumed; otherwise t.a
      // could not be handed to ParseExpr from its start.
      column.kind = ZelSqlResultColumn::Kind::kTableStar;
      column.table = Next().text;
      Next();
      Next();
      return column;
    }
    // For main.t.* the tokens 0 to 4 are main, dot, t, dot and star. The schema is checked and
    // then dropped, so the result equals that of t.*.
    if (IsName() && IsOp(".", 1) && IsName(2) && IsOp(".", 3) && IsOp("*", 4)) {
      std::string schema = Next().text;
      CheckSchema(schema);
      Next();
      column.kind = ZelSqlResultColumn::Kind::kTableStar;
      column.table = Next().text;
      Next();
      Next();
      return column;
    }
    column.expr = ParseExpr();
    ParseAlias(column.alias);
    return column;
  }

  // MAIN in any letter case is the one schema accepted; TEMP is refused like an attached database.
  void CheckSchema(const std::string& schema) const {
    if (!EqualsWord(schema, "MAIN"))
      Unsupported("A table of the attached database " + Quoted(schema));
  }

  void ParseFrom(ZelSqlSelect& select) {
    // The first source has an empty join. Each later one carries the join that links it to the
    // sources before it, so the order of the list matters.
    select.from.push_back(ParseSource(""));
    while (true) {
      std::string join;
      if (AcceptOp(",")) {
        join = ",";
      } else if (IsWord("NATURAL")) {
        Unsupported("NATURAL JOIN");
      } else if (IsWord("FULL")) {
        Unsupported("FULL JOIN");
      } else if (AcceptWord("JOIN")) {
        join = "JOIN";
      } else if (IsWord("INNER") || IsWord("CROSS")) {
        // The join text is built in upper case with single spaces, whatever the spelling was: left
        // outer join becomes LEFT OUTER JOIN.
        join = AsciiUpper(Next().text) + " JOIN";
        ExpectWord("JOIN");
      } else if (IsWord("LEFT") || IsWord("RIGHT")) {
        join = AsciiUpper(Next().text);
        if (AcceptWord("OUTER")) join += " OUTER";
        ExpectWord("JOIN");
        join += " JOIN";
      } else {
        // Any other token ends the FROM list and is left for ParseSelect, which looks for WHERE
        // next.
        return;
      }
      ZelSqlSource source = ParseSource(join);
      if (AcceptWord("ON")) {
        source.on = ParseExpr();
      } else if (AcceptWord("USING")) {
        ExpectOp("(");
        do {
          source.using_columns.push_back(ParseName());
        } while (AcceptOp(","));
        ExpectOp(")");
      }
      select.from.push_back(std::move(source));
    }
  }

  ZelSqlSource ParseSource(const std::string& join) {
    ZelSqlSource source;
    source.join = join;
    source.begin = Peek().begin;
    if (IsOp("(")) Unsupported("A sub-query or a parenthesised join in FROM");
    source.table = ParseName();
    if (AcceptOp(".")) {
      // The dot shows that the first name was a schema, so it moves to that field and the table's
      // name is read after it.
      CheckSchema(source.table);
      source.schema = source.table;
      source.table = ParseName();
    }
    if (IsOp("(")) Unsupported("The table-valued function " + Quoted(source.table));
    // INDEXED and NOT cannot be bare aliases, so the hint below is still there to be seen when the
    // table has no alias.
    ParseAlias(source.alias);
    // Index hints change no result: dropped.
    if (AcceptWord("INDEXED")) {
      ExpectWord("BY");
      ParseName();
    } else if (IsWord("NOT") && IsWord("INDEXED", 1)) {
      Next();
      Next();
    }
    return source;
  }

  // Expressions. SQLite refuses an expression tree deeper than 1000 levels; so does this parser,
  // which would otherwise recurse (and the view reader after it) as deep as the text nests.
  static constexpr size_t kMaxDepth = 1000;

  // Counts a level of nesting for as long as it lives.
  class Nesting {
   public:
    // Placed in the functions that call themselves, so that the limit is met before the stack
    // grows deeper. When the constructor throws, its destructor does not run and the count stays
    // raised; the exception ends the parse, so nobody reads it again.
    explicit Nesting(Parser& parser) : parser_(parser) {
      if (++parser_.nesting_ > kMaxDepth) TooDeep();
    }
    ~Nesting() { --parser_.nesting_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Parser& parser_;
  };

  [[noreturn]] static void TooDeep() {
    Unsupported("An expression nested deeper than " + std::to_string(kMaxDepth) + " levels");
  }

  // Appends `arg` to the arguments of `expr`, whose height grows to stay above it.
  static void Adopt(ZelSqlExpr& expr, ZelSqlExprPtr arg) {
    // Guards the depth of the tree, which nesting_ does not see: a + b + c is parsed in a loop
    // without nesting, yet each further operator puts a new node above the previous ones. Every
    // argument must be added through here for the height to hold.
    expr.height = std::max(expr.height, arg->height + 1);
    if (expr.height > kMaxDepth) TooDeep();
    expr.args.push_back(std::move(arg));
  }

  // The end is left to the caller, who knows it only after the last token of the construct.
  ZelSqlExprPtr NewExpr(Kind kind, size_t begin) {
    auto expr = std::make_unique<ZelSqlExpr>();
    expr->kind = kind;
    expr->begin = begin;
    return expr;
  }
  ZelSqlExprPtr Binary(const std::string& op, ZelSqlExprPtr left, ZelSqlExprPtr right) {
    // Starts where the left operand starts, read before that operand is moved away. Call this
    // straight after the right operand was parsed, while last_end_ is still its end.
    auto expr = NewExpr(Kind::kBinary, left->begin);
    expr->op = op;
    // The left operand becomes args[0] and the right one args[1], the order CollectOperands relies
    // on.
    Adopt(*expr, std::move(left));
    Adopt(*expr, std::move(right));
    expr->end = last_end_;
    return expr;
  }
  ZelSqlExprPtr Unary(const std::string& op, size_t begin, ZelSqlExprPtr operand) {
    auto expr = NewExpr(Kind::kUnary, begin);
    expr->op = op;
    Adopt(*expr, std::move(operand));
    expr->end = last_end_;
    return expr;
  }

  // Entry point for every place where a full expression may stand: parentheses, arguments, list
  // elements and the parts of CASE. Each of them opens one counted level.
  ZelSqlExprPtr ParseExpr() {
    Nesting nesting(*this);
    return ParseOr();
  }

  // The loosest level: a OR b AND c becomes a OR (b AND c), because each operand is read by
  // ParseAnd.
  ZelSqlExprPtr ParseOr() {
    ZelSqlExprPtr left = ParseAnd();
    while (AcceptWord("OR")) left = Binary("OR", std::move(left), ParseAnd());
    return left;
  }

  ZelSqlExprPtr ParseAnd() {
    ZelSqlExprPtr left = ParseNot();
    while (AcceptWord("AND")) left = Binary("AND", std::move(left), ParseNot());
    return left;
  }

  // NOT binds looser than the equality level, so NOT a = b is NOT (a = b). A chain such as NOT NOT
  // a recurses here and counts a level for each word.
  ZelSqlExprPtr ParseNot() {
    if (IsWord("NOT")) {
      Nesting nesting(*this);
      size_t begin = Next().begin;
      return Unary("NOT", begin, ParseNot());
    }
    return ParseEquality();
  }

  ZelSqlExprPtr ParseEquality() {
    ZelSqlExprPtr left = ParseComparison();
    while (true) {
      // Both spellings of equality become "=", and both of inequality "<>", so that later readers
      // meet one form of each.
      if (AcceptOp("=") || AcceptOp("==")) {
        left = Binary("=", std::move(left), ParseComparison());
      } else if (AcceptOp("!=") || AcceptOp("<>")) {
        left = Binary("<>", std::move(left), ParseComparison());
      } else if (AcceptWord("IS")) {
        // IS DISTINCT FROM means IS NOT, so DISTINCT turns the flag over: IS NOT DISTINCT FROM
        // sets it to true and then back to false, which gives plain IS.
        bool negated = AcceptWord("NOT");
        if (AcceptWord("DISTINCT")) {
          ExpectWord("FROM");
          negated = !negated;
        }
        // A literal NULL on the right gives the one-operand kIsNull, the same node as ISNULL and
        // NOTNULL. a IS DISTINCT FROM NULL therefore becomes a negated kIsNull.
        if (AcceptWord("NULL")) {
          left = Postfix(Kind::kIsNull, negated, std::move(left));
        } else {
          left = Binary(negated ? "IS NOT" : "IS", std::move(left), ParseComparison());
        }
      } else if (AcceptWord("ISNULL")) {
        left = Postfix(Kind::kIsNull, false, std::move(left));
      } else if (AcceptWord("NOTNULL")) {
        left = Postfix(Kind::kIsNull, true, std::move(left));
      } else if (IsWord("NOT") && IsWord("NULL", 1)) {
        Next();
        Next();
        left = Postfix(Kind::kIsNull, true, std::move(left));
      } else if (IsNegatable("LIKE") || IsNegatable("BETWEEN") || IsNegatable("IN")) {
        bool negated = AcceptWord("NOT");
        left = ParseNegatable(negated, std::move(left));
      } else {
        for (const char* word : {"GLOB", "REGEXP", "MATCH"}) {
          if (IsNegatable(word)) Unsupported(std::string(word));
        }
        return left;
      }
    }
  }

  // The word, or NOT and the word.
  bool IsNegatable(const char* word) const {
    return IsWord(word) || (IsWord("NOT") && IsWord(word, 1));
  }

  // The operator's words must already be consumed, since the node's end is taken from the last
  // token read.
  ZelSqlExprPtr Postfix(Kind kind, bool negated, ZelSqlExprPtr operand) {
    auto expr = NewExpr(kind, operand->begin);
    expr->negated = negated;
    Adopt(*expr, std::move(operand));
    expr->end = last_end_;
    return expr;
  }

  ZelSqlExprPtr ParseNegatable(bool negated, ZelSqlExprPtr left) {
    // Read first, because `left` is moved into the new node in each branch.
    size_t begin = left->begin;
    if (AcceptWord("LIKE")) {
      auto expr = NewExpr(Kind::kLike, begin);
      expr->negated = negated;
      Adopt(*expr, std::move(left));
      Adopt(*expr, ParseComparison());
      // The third argument is there only with ESCAPE, so the number of arguments tells the two
      // forms apart.
      if (AcceptWord("ESCAPE")) Adopt(*expr, ParseComparison());
      expr->end = last_end_;
      return expr;
    }
    if (AcceptWord("BETWEEN")) {
      auto expr = NewExpr(Kind::kBetween, begin);
      expr->negated = negated;
      Adopt(*expr, std::move(left));
      // The bounds are read below the level of AND. In a BETWEEN 1 AND 2 AND b, the first AND
      // separates the bounds and the second is left for ParseAnd.
      Adopt(*expr, ParseComparison());
      ExpectWord("AND");
      Adopt(*expr, ParseComparison());
      expr->end = last_end_;
      return expr;
    }
    ExpectWord("IN");
    if (!IsOp("(")) Unsupported("IN with a table or a table-valued function");
    Next();
    if (IsWord("SELECT") || IsWord("WITH") || IsWord("VALUES")) Unsupported("A sub-query");
    auto expr = NewExpr(Kind::kIn, begin);
    expr->negated = negated;
    Adopt(*expr, std::move(left));
    // An empty list is accepted, as SQLite does; the node then holds the left operand alone.
    // Otherwise the elements follow it from args[1] on.
    if (!IsOp(")")) {
      do {
        Adopt(*expr, ParseExpr());
      } while (AcceptOp(","));
    }
    ExpectOp(")");
    expr->end = last_end_;
    return expr;
  }

  ZelSqlExprPtr ParseComparison() {
    ZelSqlExprPtr left = ParseBitwise();
    while (true) {
      const char* op = nullptr;
      // Operator tokens are compared whole, so at most one candidate matches and the order of the
      // list does not matter.
      for (const char* candidate : {"<=", ">=", "<", ">"}) {
        if (IsOp(candidate)) op = candidate;
      }
      if (op == nullptr) return left;
      Next();
      left = Binary(op, std::move(left), ParseBitwise());
    }
  }

  // No node is made at this level. It exists so that a bitwise operator is refused by name right
  // after its left operand.
  ZelSqlExprPtr ParseBitwise() {
    ZelSqlExprPtr left = ParseAdditive();
    for (const char* op : {"&", "|", "<<", ">>"}) {
      if (IsOp(op)) Unsupported(std::string("The bitwise operator ") + op);
    }
    return left;
  }

  ZelSqlExprPtr ParseAdditive() {
    ZelSqlExprPtr left = ParseMultiplicative();
    while (IsOp("+") || IsOp("-")) {
      // The text is copied before the right operand is read. Grouping to the left matters here: a
      // - b - c must be (a - b) - c.
      std::string op = Next().text;
      left = Binary(op, std::move(left), ParseMultiplicative());
    }
    return left;
  }

  ZelSqlExprPtr ParseMultiplicative() {
    ZelSqlExprPtr left = ParseConcat();
    while (IsOp("*") || IsOp("/") || IsOp("%")) {
      std::string op = Next().text;
      left = Binary(op, std::move(left), ParseConcat());
    }
    return left;
  }

  // In SQLite || binds tighter than the arithmetic operators, so a * b || c is a * (b || c).
  ZelSqlExprPtr ParseConcat() {
    ZelSqlExprPtr left = ParseUnary();
    while (true) {
      if (IsOp("->") || IsOp("->>")) Unsupported("The JSON operator " + Peek().text);
      if (!AcceptOp("||")) return left;
      left = Binary("||", std::move(left), ParseUnary());
    }
  }

  // A sign is kept as a node of its own: -5 is a unary minus over the number 5, not a negative
  // number. It binds tighter than ||, so -a || b is (-a) || b.
  ZelSqlExprPtr ParseUnary() {
    if (IsOp("-") || IsOp("+")) {
      Nesting nesting(*this);
      const ZelSqlToken& token = Next();
      size_t begin = token.begin;
      std::string op = token.text;
      return Unary(op, begin, ParseUnary());
    }
    if (IsOp("~")) Unsupported("The bitwise operator ~");
    ZelSqlExprPtr expr = ParsePrimary();
    // Tested directly after the primary, so it is refused under a sign as well.
    if (IsWord("COLLATE")) Unsupported("COLLATE");
    return expr;
  }

  ZelSqlExprPtr ParsePrimary() {
    const ZelSqlToken& token = Peek();
    size_t begin = token.begin;
    switch (token.kind) {
      case ZelSqlTokenKind::kNumber:
      case ZelSqlTokenKind::kString:
      case ZelSqlTokenKind::kBlob: {
        Kind kind = token.kind == ZelSqlTokenKind::kNumber   ? Kind::kNumber
                    : token.kind == ZelSqlTokenKind::kString ? Kind::kString
                                                             : Kind::kBlob;
        auto expr = NewExpr(kind, begin);
        // The text is the token's own; nothing is converted to a number here.
        expr->text = Next().text;
        expr->end = last_end_;
        return expr;
      }
      case ZelSqlTokenKind::kOperator:
        if (AcceptOp("(")) {
          if (IsWord("SELECT") || IsWord("WITH") || IsWord("VALUES")) Unsupported("A sub-query");
          ZelSqlExprPtr inner = ParseExpr();
          if (IsOp(",")) Unsupported("A row value");
          ExpectOp(")");
          // Parentheses leave no node. The inner expression is returned with its span widened to
          // include them, so a piece of the source cut out by begin and end remains balanced.
          inner->begin = begin;
          inner->end = last_end_;
          return inner;
        }
        SyntaxError();
      case ZelSqlTokenKind::kQuotedName:
        return ParseColumn();
      case ZelSqlTokenKind::kName:
        break;
      case ZelSqlTokenKind::kEnd:
        SyntaxError();
    }
    // These words are tested before the check for an opening parenthesis below. CASE (a) WHEN,
    // EXISTS (...) and NOT (a) would otherwise be read as function calls.
    if (IsWord("CASE")) return ParseCase();
    if (IsWord("SELECT")) Unsupported("A sub-query");
    if (IsWord("EXISTS")) Unsupported("A sub-query (EXISTS)");
    if (IsWord("NOT")) {
      // As an operand of a tighter operator (a = NOT b), as SQLite takes it.
      Nesting nesting(*this);
      Next();
      // Takes all that a NOT can take: a = NOT b = c is read as a = (NOT (b = c)).
      return Unary("NOT", begin, ParseNot());
    }
    // A word followed by a parenthesis is a call, decided before the constants and column names
    // are tried.
    if (IsOp("(", 1)) {
      if (IsWord("CAST")) return ParseCast();
      if (IsWord("RAISE")) Unsupported("RAISE");
      return ParseFunction();
    }
    // Applies to bare words: a quoted "true" went to ParseColumn above.
    for (auto [word, kind] : {std::pair{"NULL", Kind::kNull}, std::pair{"TRUE", Kind::kTrue},
                              std::pair{"FALSE", Kind::kFalse}}) {
      if (AcceptWord(word)) {
        auto expr = NewExpr(kind, begin);
        expr->end = last_end_;
        return expr;
      }
    }
    for (const char* word : {"CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP"}) {
      if (AcceptWord(word)) {
        auto expr = NewExpr(Kind::kCurrent, begin);
        // Stores the upper-case word from the list, so that later comparisons need not ignore
        // letter case.
        expr->text = word;
        expr->end = last_end_;
        return expr;
      }
    }
    if (IsName()) return ParseColumn();
    SyntaxError();
  }

  ZelSqlExprPtr ParseColumn() {
    auto expr = NewExpr(Kind::kColumn, Peek().begin);
    // Must be read before ParseName steps over the token.
    bool double_quoted = Peek().double_quoted;
    std::vector<std::string> parts{ParseName()};
    // Collects up to three parts, which are then assigned from the end: the last is the column,
    // the one before it the table, and the first of three the schema.
    while (parts.size() < 3 && IsOp(".") && IsName(1)) {
      Next();
      parts.push_back(ParseName());
    }
    // A fourth part, or a dot with no name after it, is an error.
    if (IsOp(".")) SyntaxError();
    expr->name = parts.back();
    if (parts.size() >= 2) expr->table = parts[parts.size() - 2];
    if (parts.size() == 3) {
      CheckSchema(parts[0]);
      expr->schema = parts[0];
    }
    // SQLite reads a lone double-quoted word as a text when no column has that name. The flag lets
    // a later step make that choice; a qualified name can only be a column.
    expr->quoted = parts.size() == 1 && double_quoted;
    expr->end = last_end_;
    return expr;
  }

  ZelSqlExprPtr ParseFunction() {
    auto expr = NewExpr(Kind::kFunction, Peek().begin);
    expr->text = Next().text;
    ExpectOp("(");
    if (AcceptOp("*")) {
      // The star has just been consumed and is one character long, so it begins one before
      // last_end_.
      Adopt(*expr, NewExpr(Kind::kStar, last_end_ - 1));
      expr->args.back()->end = last_end_;
    } else if (!IsOp(")")) {
      if (AcceptWord("DISTINCT")) {
        expr->distinct = true;
      } else {
        // ALL is the default and leaves no trace in the node.
        AcceptWord("ALL");
      }
      do {
        Adopt(*expr, ParseExpr());
      } while (AcceptOp(","));
      if (IsWord("ORDER")) Unsupported("ORDER BY inside an aggregate function");
    }
    ExpectOp(")");
    // These clauses stand after the closing parenthesis, so they can be recognised only once the
    // call is complete.
    if (IsWord("FILTER")) Unsupported("An aggregate FILTER clause");
    if (IsWord("OVER")) Unsupported("A window function (OVER)");
    expr->end = last_end_;
    return expr;
  }

  ZelSqlExprPtr ParseCast() {
    auto expr = NewExpr(Kind::kCast, Next().begin);
    ExpectOp("(");
    Adopt(*expr, ParseExpr());
    ExpectWord("AS");
    size_t type_begin = Peek().begin;
    // A type name: one or more words, then up to two signed numbers in parentheses.
    if (Peek().kind != ZelSqlTokenKind::kName && Peek().kind != ZelSqlTokenKind::kQuotedName) {
      SyntaxError();
    }
    // Stops at the first token that is no name, which takes in types of several words such as
    // UNSIGNED BIG INT.
    while (Peek().kind == ZelSqlTokenKind::kName || Peek().kind == ZelSqlTokenKind::kQuotedName) {
      Next();
    }
    if (AcceptOp("(")) {
      // What stands in the parentheses is skipped unchecked up to the first closing one; the test
      // for the end keeps the loop from running on at the last token.
      while (!IsOp(")")) {
        if (Peek().kind == ZelSqlTokenKind::kEnd) SyntaxError();
        Next();
      }
      Next();
    }
    // Cut from the source text, so spacing and letter case stay as written: CAST(a AS Decimal(10,
    // 2)) gives Decimal(10, 2).
    expr->type = std::string(sql_.substr(type_begin, last_end_ - type_begin));
    ExpectOp(")");
    expr->end = last_end_;
    return expr;
  }

  // The arguments form one flat list: the operand if there is one, then a WHEN and a THEN for each
  // branch, then the ELSE. CASE a WHEN 1 THEN 'x' ELSE 'y' END gives a, 1, 'x', 'y'; has_operand
  // and has_else are needed to tell them apart.
  ZelSqlExprPtr ParseCase() {
    auto expr = NewExpr(Kind::kCase, Next().begin);
    if (!IsWord("WHEN")) {
      expr->has_operand = true;
      Adopt(*expr, ParseExpr());
    }
    // At least one WHEN is required, also after an operand.
    if (!IsWord("WHEN")) SyntaxError();
    while (AcceptWord("WHEN")) {
      Adopt(*expr, ParseExpr());
      ExpectWord("THEN");
      Adopt(*expr, ParseExpr());
    }
    if (AcceptWord("ELSE")) {
      expr->has_else = true;
      Adopt(*expr, ParseExpr());
    }
    ExpectWord("END");
    expr->end = last_end_;
    return expr;
  }

  // A view of the caller's text, which must outlive the parser; the type of a CAST and the syntax
  // messages are taken from it.
  std::string_view sql_;
  std::vector<ZelSqlToken> tokens_;
  size_t pos_ = 0;
  size_t last_end_ = 0;
  size_t nesting_ = 0;  // levels of ParseExpr and of NOT and sign chains now open
};

}  // namespace

// The tokenizer and the parser get the same text, because the positions in the tokens are used to
// index it.
ZelSqlView ParseSqlView(std::string_view sql) { return Parser(sql, TokenizeSql(sql)).ParseView(); }

ZelSqlExpr::~ZelSqlExpr() {
  // The arguments' own arguments are taken over before each argument is freed, so that every
  // node is freed without arguments and no destructor calls another.
  std::vector<ZelSqlExprPtr> pending = std::move(args);
  while (!pending.empty()) {
    ZelSqlExprPtr node = std::move(pending.back());
    pending.pop_back();
    for (ZelSqlExprPtr& arg : node->args) pending.push_back(std::move(arg));
    // Removes the emptied pointers. The node is freed at the end of this pass, and its own
    // destructor finds nothing to do.
    node->args.clear();
  }
}

// Flattens a chain of one operator into its operands from left to right, appended to `out`. For
// "AND", a AND b AND (c AND d) gives a, b, c, d, as parentheses leave no node. The pointers belong
// to the tree under `expr` and last no longer than it. An expression of another kind gives itself
// alone.
void CollectOperands(const ZelSqlExpr& expr, const char* op, std::vector<const ZelSqlExpr*>& out) {
  std::vector<const ZelSqlExpr*> pending{&expr};
  while (!pending.empty()) {
    const ZelSqlExpr* next = pending.back();
    pending.pop_back();
    if (next->kind == Kind::kBinary && next->op == op) {
      // The right side is pushed first so that the left side is taken from the stack first, which
      // keeps the order of the source.
      pending.push_back(next->args[1].get());
      pending.push_back(next->args[0].get());
    } else {
      out.push_back(next);
    }
  }
}
