// Select items: the elements of the clauses of a query (column references, expressions,
// sub-queries, unions) with child items for their operands. They carry the names as written
// in the source statement and as resolved onto the target, and render themselves as SQL text
// with the target's identifier quotes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/text.h"

class CZelQueryInfo;

// Item kind codes.
inline constexpr int32_t kSelectItemExpression = 4;  // may be an alias node
inline constexpr int32_t kSelectItemField = 5;       // SelectItemField
inline constexpr int32_t kSelectItemSubQuery = 6;    // SelectItemSubQuery; may be an alias node
inline constexpr int32_t kSelectItemUnion = 8;       // SelectItemUnion
inline constexpr int32_t kSelectItemFieldRef = 10;   // a column reference with its own rule

class SelectItem {
 public:
  // Every field empty or 0, no children.
  SelectItem() = default;
  // Copies every field and appends a Clone of every child in order.
  SelectItem(const SelectItem& other);
  SelectItem& operator=(const SelectItem& other) = delete;
  // Deletes the children.
  virtual ~SelectItem();

  // A new item of the same class made by its copy constructor; the caller owns it.
  virtual SelectItem* Clone() const;
  // The rendering inside a clause; here the stored Text.
  virtual ZelString GetText() const;
  // The rendering as an expression: "first operator last" for an infix item (one blank on
  // each side; a single child serves as both), else "Operator(child,child,...)".
  // Throws std::invalid_argument for an infix item without children.
  virtual ZelString GetExpression() const;

  uint8_t GetFlag() const { return flag_; }
  void SetFlag(uint8_t flag) { flag_ = flag; }
  // Operator or function name; "ALIAS" on an item of kind 4 or 6 marks an alias node.
  ZelString GetOperator() const { return operator_; }
  void SetOperator(const ZelString& op) { operator_ = op; }
  int32_t GetNumber() const { return number_; }
  void SetNumber(int32_t number) { number_ = number; }
  // The stored Text (a literal, a keyword, "*", an expression as written), not the rendering.
  ZelString GetStoredText() const { return text_; }
  void SetText(const ZelString& text) { text_ = text; }
  int32_t GetKind() const { return kind_; }
  void SetKind(int32_t kind) { kind_ = kind; }
  int32_t GetIsInfix() const { return is_infix_; }
  void SetIsInfix(int32_t infix) { is_infix_ = infix; }
  ZelString GetQuoteOpen() const { return quote_open_; }
  void SetQuoteOpen(const ZelString& quote) { quote_open_ = quote; }
  ZelString GetQuoteClose() const { return quote_close_; }
  void SetQuoteClose(const ZelString& quote) { quote_close_ = quote; }
  // Set by the name resolution when the field found carries the resolved mark.
  int32_t GetResolved() const { return resolved_; }
  void SetResolved(int32_t resolved) { resolved_ = resolved; }

  // Operands, arguments or parts in order, owned; users append to it directly.
  std::vector<std::unique_ptr<SelectItem>> Children;

 private:
  uint8_t flag_ = 0;
  ZelString operator_;
  int32_t number_ = 0;
  ZelString text_;
  int32_t kind_ = 0;
  int32_t is_infix_ = 0;
  ZelString quote_open_;
  ZelString quote_close_;
  int32_t resolved_ = 0;
};

// A column reference (kind 5).
class SelectItemField : public SelectItem {
 public:
  // Kind 5, every text empty.
  SelectItemField();
  // The base copy and the eight texts.
  SelectItemField(const SelectItemField& other);
  ~SelectItemField() override;

  SelectItemField* Clone() const override;
  // Quoted Table and Field joined by "." (either alone when the other is empty); a table
  // whose first child's Text is "*" renders as the quoted table, "." and "*". A name stands
  // between QuoteOpen and QuoteClose with every QuoteClose inside it doubled.
  ZelString GetText() const override;

  // Table or alias as written in the source statement.
  ZelString GetSrcTable() const { return src_table_; }
  void SetSrcTable(const ZelString& text) { src_table_ = text; }
  // Column as written.
  ZelString GetSrcField() const { return src_field_; }
  void SetSrcField(const ZelString& text) { src_field_ = text; }
  // Target table and column names used for rendering.
  ZelString GetTable() const { return table_; }
  void SetTable(const ZelString& text) { table_ = text; }
  ZelString GetField() const { return field_; }
  void SetField(const ZelString& text) { field_ = text; }
  // Further texts of the host's statement reader that the name resolution consults.
  ZelString GetTableRef() const { return table_ref_; }
  void SetTableRef(const ZelString& text) { table_ref_ = text; }
  ZelString GetFieldRef() const { return field_ref_; }
  void SetFieldRef(const ZelString& text) { field_ref_ = text; }
  // The column's output name.
  ZelString GetAlias() const { return alias_; }
  void SetAlias(const ZelString& text) { alias_ = text; }
  // The target schema name (the database info's SchemaName).
  ZelString GetSchema() const { return schema_; }
  void SetSchema(const ZelString& text) { schema_ = text; }

 private:
  ZelString src_table_;
  ZelString src_field_;
  ZelString table_;
  ZelString field_;
  ZelString table_ref_;
  ZelString field_ref_;
  ZelString alias_;
  ZelString schema_;
};

// A sub-query (kind 6); may be an alias node.
class SelectItemSubQuery : public SelectItem {
 public:
  // Kind 6, no query.
  SelectItemSubQuery();
  // The base copy and a Clone(0) of the query (none if there is none).
  SelectItemSubQuery(const SelectItemSubQuery& other);
  // Deletes the query.
  ~SelectItemSubQuery() override;

  SelectItemSubQuery* Clone() const override;

  // The sub-query, owned by the item; may be null.
  CZelQueryInfo* GetQuery() const { return query_.get(); }
  // Takes ownership; the previous query is deleted.
  void SetQuery(std::unique_ptr<CZelQueryInfo> query);

 private:
  std::unique_ptr<CZelQueryInfo> query_;
};

// A union (kind 8).
class SelectItemUnion : public SelectItem {
 public:
  // Kind 8, no query.
  SelectItemUnion();
  // The base copy and a Clone(0) of the query (none if there is none).
  SelectItemUnion(const SelectItemUnion& other);
  // Deletes the query.
  ~SelectItemUnion() override;

  SelectItemUnion* Clone() const override;

  // The united query, owned by the item; may be null.
  CZelQueryInfo* GetQuery() const { return query_.get(); }
  // Takes ownership; the previous query is deleted.
  void SetQuery(std::unique_ptr<CZelQueryInfo> query);

 private:
  std::unique_ptr<CZelQueryInfo> query_;
};
