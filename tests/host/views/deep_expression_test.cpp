// Expressions as deep as the parser takes them (1000 levels, as SQLite takes them): every form
// that builds a tree that deep is read into a view, rendered and freed. The chains of
// operators, which the parser reads in a loop, are read on a thread whose stack is small: no
// step of the reading, the rendering or the freeing may recurse once per link of a chain.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>

#include "host/views/view_reader.h"
#include "views/view_target.h"

namespace {

// The stack of the thread that reads a chain: far less than a recursion per link takes (a
// thousand frames of the builder need more than 512 KiB), several times what a loop takes.
// Sanitizers make every frame several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kSmallStack = size_t{1} << 20;
#else
constexpr size_t kSmallStack = size_t{256} << 10;
#endif

// Runs `work` on a thread with a stack of `bytes`, and waits for it.
void OnStackOf(size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread;
  auto run = [](void* data) -> void* {
    (*static_cast<const std::function<void()>*>(data))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)),
            0);
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
}

// `count` copies of `term` joined by `op`.
std::string Joined(const std::string& term, const std::string& op, int count) {
  std::string text = term;
  for (int i = 1; i < count; ++i) text += op + term;
  return text;
}

// `count` times `open`, the core, then `count` times `close`.
std::string Nested(const std::string& open, const std::string& core, const std::string& close,
                   int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += open;
  text += core;
  for (int i = 0; i < count; ++i) text += close;
  return text;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

struct DeepForm {
  const char* name;
  std::string sql;       // the view's SELECT
  const char* rendered;  // a part of the MySQL text that each level writes once
  size_t levels;         // how often it stands in the rendering
};
void PrintTo(const DeepForm& form, std::ostream* out) { *out << form.name; }

class DeepExpressionTest : public testing::TestWithParam<DeepForm>, protected zeltest::ViewTarget {
 protected:
  // Reads the view and renders it: its SELECT text, or "error: " and the sentence.
  std::string Read(const std::string& sql) {
    CZelMySQLPHPQueryInfo* view = AddView(u"v", u"v");
    std::string error;
    if (!ReadViewSql(sql, *view, database_, error)) return "error: " + error;
    return zel::ToUtf8(view->BuildQuerySQL());
  }
};

// 1000 terms make a tree of 1000 levels, the most the parser takes.
constexpr int kTerms = 1000;

// Chains of one operator, or of several, in the select list and in WHERE.
class DeepChainTest : public DeepExpressionTest {};

TEST_P(DeepChainTest, IsReadRenderedAndFreedInAFewFramesOfStack) {
  const DeepForm& form = GetParam();
  std::string built;
  OnStackOf(kSmallStack, [&] {
    built = Read(form.sql);
    database_.Queries.clear();  // freed on this thread too
  });
  ASSERT_EQ(built.rfind("SELECT ", 0), 0u) << built.substr(0, 300);
  EXPECT_EQ(Occurrences(built, form.rendered), form.levels) << built.substr(0, 300);
}

INSTANTIATE_TEST_SUITE_P(
    , DeepChainTest,
    testing::Values(
        DeepForm{"AndInTheSelectList",
                 "SELECT " + Joined("id", " AND ", kTerms) + " AS x FROM orders", " AND ",
                 kTerms - 1},
        DeepForm{"OrInWhere", "SELECT id FROM orders WHERE " + Joined("id", " OR ", kTerms), " OR ",
                 kTerms - 1},
        DeepForm{"Comparisons", "SELECT " + Joined("id", " < ", kTerms) + " AS x FROM orders",
                 " < ", kTerms - 1},
        DeepForm{"Equalities", "SELECT " + Joined("id", " = ", kTerms) + " AS x FROM orders", " = ",
                 kTerms - 1},
        DeepForm{"Arithmetic", "SELECT " + Joined("1.5", " * ", kTerms) + " AS x FROM orders",
                 " * ", kTerms - 1},
        DeepForm{"MixedArithmetic",
                 "SELECT " + Joined("0.5 * 2.0", " + ", kTerms / 2) + " AS x FROM orders", " + ",
                 kTerms / 2 - 1},
        DeepForm{"Concatenation", "SELECT " + Joined("note", " || ", kTerms) + " AS x FROM orders",
                 "`note`", kTerms},
        DeepForm{"IsNull", "SELECT id" + Joined("", " ISNULL", kTerms) + " AS x FROM orders",
                 " IS NULL", kTerms - 1},
        DeepForm{"Between",
                 "SELECT id" + Joined("", " BETWEEN 0 AND 1", kTerms / 2) + " AS x FROM orders",
                 " BETWEEN ", kTerms / 2 - 1},
        DeepForm{"In", "SELECT id" + Joined("", " IN (1, 2)", kTerms) + " AS x FROM orders",
                 " IN (", kTerms - 1},
        DeepForm{"AndOfOrs",
                 "SELECT id FROM orders WHERE " + Joined("id = 1 OR id = 2", " AND ", kTerms / 2),
                 " OR ", kTerms / 2}));

// Forms that nest through parentheses, calls and prefix operators: the parser recurses into
// each level, and so may the reader, within the parser's limit. Each deeper than SQLite's own
// parser takes them (it stops below 100 levels of most of these).
class DeepNestingTest : public DeepExpressionTest {};

TEST_P(DeepNestingTest, IsReadAndRendered) {
  const DeepForm& form = GetParam();
  std::string built = Read(form.sql);
  ASSERT_EQ(built.rfind("SELECT ", 0), 0u) << built.substr(0, 300);
  EXPECT_EQ(Occurrences(built, form.rendered), form.levels) << built.substr(0, 300);
}

constexpr int kNesting = 200;

INSTANTIATE_TEST_SUITE_P(
    , DeepNestingTest,
    testing::Values(
        DeepForm{"Parentheses",
                 "SELECT " + Nested("(1.5 + ", "id", ")", kNesting) + " AS x FROM orders", " + ",
                 kNesting},
        DeepForm{"FunctionCalls",
                 "SELECT " + Nested("abs(", "id", ")", kNesting) + " AS x FROM orders", "ABS(",
                 kNesting},
        DeepForm{"ArgumentsAfterTheFirst",
                 "SELECT " + Nested("coalesce(id, ", "id", ")", kNesting) + " AS x FROM orders",
                 "COALESCE(", kNesting},
        // Each lower() is 26 calls of REPLACE around its argument: thousands of levels of items.
        DeepForm{"CaseChanges",
                 "SELECT " + Nested("lower(", "note", ")", kNesting) + " AS x FROM orders",
                 "REPLACE(", 26 * kNesting},
        DeepForm{
            "Case",
            "SELECT " + Nested("CASE WHEN id THEN ", "id", " END", kNesting) + " AS x FROM orders",
            "CASE WHEN ", kNesting},
        DeepForm{"Not", "SELECT id FROM orders WHERE " + Nested("NOT ", "id", "", kNesting), "NOT ",
                 kNesting},
        DeepForm{"NotAsAnOperand",
                 "SELECT id FROM orders WHERE id" + Joined("", " = NOT id", kNesting), "NOT ",
                 kNesting - 1},
        DeepForm{"Negation", "SELECT " + Nested("- ", "1.5", "", kNesting) + " AS x FROM orders",
                 "-", kNesting},
        DeepForm{"Casts",
                 "SELECT " + Nested("CAST(", "note", " AS TEXT)", kNesting) + " AS x FROM orders",
                 "CAST(", kNesting}));

// One level more than the parser takes is refused with a sentence, whatever the form.
TEST_F(DeepExpressionTest, OneLevelBeyondTheParsersLimitIsRefused) {
  for (const std::string& sql :
       {"SELECT " + Joined("id", " + ", kTerms + 1) + " FROM orders",
        "SELECT id FROM orders WHERE " + Joined("id = 1", " OR ", kTerms + 1),
        "SELECT " + Nested("(", "id", ")", kTerms + 1) + " FROM orders",
        "SELECT " + Nested("abs(", "id", ")", kTerms + 1) + " FROM orders"}) {
    EXPECT_EQ(Read(sql), "error: An expression nested deeper than 1000 levels cannot be converted.")
        << sql.substr(0, 80);
  }
}

}  // namespace
