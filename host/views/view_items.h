// The select items of a view read from SQLite SQL. Their renderings are MySQL text built at
// the moment they are asked for, from the names that the name resolution has put into the
// column references below them: a column keeps the FROM alias it was written with, and an
// expression (operator, function call, CASE, CAST, alias, join) is rendered from its children
// with the parentheses that MySQL needs to read it as SQLite did.
#pragma once

#include <cstdint>
#include <memory>

#include "host/views/view_constructs.h"
#include "query/select_item.h"

// A column reference (kind 5). Its forms, told apart by the texts:
//   SrcField empty            a table of the FROM list: the quoted Table
//   SrcField "*"              "*" without SrcTable, else the qualifier, "." and "*"
//   any other SrcField        the qualifier, "." and the quoted Field, then " AS " and the
//                             quoted Alias when there is one
// The qualifier is the quoted TableRef (the alias under which the table stands in the FROM
// list) when there is one, else the quoted Table. Field falls back on SrcField, Table on
// SrcTable, while they are empty. The bare form renders only the quoted Field (a column of
// USING). Names are quoted with the item's quotes, the closing quote doubled inside them.
class CZelViewColumnItem : public SelectItemField {
 public:
  // Kind 5 with backquotes as both quotes.
  CZelViewColumnItem();
  CZelViewColumnItem(const CZelViewColumnItem& other) = default;
  ~CZelViewColumnItem() override;

  CZelViewColumnItem* Clone() const override;
  ZelString GetText() const override;

  bool GetBare() const { return bare_; }
  void SetBare(bool bare) { bare_ = bare; }

 private:
  bool bare_ = false;
};

// An expression of kind 4 rendered from its children. Operator holds the operator or function
// name as MySQL writes it ("ALIAS" on an alias node); Text holds the expression as written in
// the SQLite statement and is not used for rendering. Children that are neither of this class
// nor column references are atoms rendered by their own GetText (literals and keywords).
class CZelViewExpressionItem : public SelectItem {
 public:
  enum class Form : int32_t {
    kInfix,      // first Operator second: AND, OR, comparisons, LIKE, arithmetic; a third
                 // child of LIKE is its ESCAPE
    kPrefix,     // Operator operand: NOT, unary minus
    kPostfix,    // operand Operator: IS NULL, IS NOT NULL, ASC, DESC
    kFunction,   // Operator(children joined by ","), "DISTINCT " before them when flagged; with
                 // the separator flag the last child is written as " SEPARATOR " and itself
    kCase,       // CASE [operand] WHEN a THEN b ... [ELSE c] END
    kCast,       // CAST(operand AS Word)
    kBetween,    // a BETWEEN b AND c, NOT BETWEEN when negated
    kIn,         // a IN (b,c,...), NOT IN when negated
    kAlias,      // expression AS quoted Word; Operator "ALIAS"
    kJoin,       // left Word right, then " ON " and the third child, or " " and a USING node
    kUsing,      // USING (the children, column references in the bare form)
    kConnector,  // Word and the operand: a part of the WHERE condition ("" or " AND ")
  };

  // Flags.
  static constexpr int32_t kNegated = 1;     // kBetween, kIn
  static constexpr int32_t kDistinct = 2;    // kFunction
  static constexpr int32_t kSeparator = 4;   // kFunction
  static constexpr int32_t kHasOperand = 8;  // kCase: the first child is the CASE operand
  static constexpr int32_t kHasElse = 16;    // kCase: the last child is the ELSE result

  // Kind 4, backquotes as both quotes; IsInfix set for kInfix.
  CZelViewExpressionItem(Form form, const ZelString& op);
  CZelViewExpressionItem(const CZelViewExpressionItem& other) = default;
  // Frees the items below one after the other, without recursion.
  ~CZelViewExpressionItem() override;

  CZelViewExpressionItem* Clone() const override;
  // The MySQL text. Throws std::invalid_argument when the children do not fit the form (a
  // reader fault: every item the reader builds fits).
  ZelString GetText() const override;

  Form GetForm() const { return form_; }
  // The alias (kAlias), the target type (kCast), the join words (kJoin), the connecting word
  // (kConnector).
  ZelString GetWord() const { return word_; }
  void SetWord(const ZelString& word) { word_ = word; }
  int32_t GetFlags() const { return flags_; }
  void SetFlags(int32_t flags) { flags_ = flags; }
  // The kind of value the expression gives, for views that read this one's columns.
  const ZelViewValue& GetValue() const { return value_; }
  void SetValue(const ZelViewValue& value) { value_ = value; }

  // How tightly the rendering binds as an operand in MySQL: higher binds tighter; atoms
  // (function calls, CASE, CAST) give the highest level.
  int Level() const;

 private:
  // The rendering of an item around its first child: the text before the child, the level
  // below which the child stands in parentheses (whether it does), and the text after it, which
  // holds the other children. A function call without arguments is a leaf: before and after
  // are all of it.
  struct AroundFirst {
    ZelString before;
    int min_level = 0;
    bool parenthesized = false;
    ZelString after;
    bool leaf = false;
  };

  // The rendering around the first child, the other children rendered. Throws
  // std::invalid_argument as GetText does.
  AroundFirst Around() const;
  // The text of child `index`, in parentheses when it binds less tightly than `min_level`.
  ZelString Operand(size_t index, int min_level) const;

  Form form_;
  ZelString word_;
  int32_t flags_ = 0;
  ZelViewValue value_;
};

// A literal or keyword atom: a plain item of kind 4 whose Text is its MySQL rendering, which
// the base GetText gives.
std::unique_ptr<SelectItem> NewViewAtom(const ZelString& text);
