/*
 * Tests how the SQL of a SQLite view becomes the query model and then a MySQL SELECT, or is
 * refused with a sentence. The fixture's Read adds an empty view to database_, lets ReadViewSql
 * fill it and BuildQuerySQL render it, and returns that text or the error. The tables of cases
 * compare whole texts, so quoting, spacing and wording are all pinned. The single tests look into
 * the model that a successful Read leaves at the end of database_.Queries, or call ReadViewSql
 * themselves where Read's cleanup or its missing collations argument would get in the way.
 */
#include "host/views/view_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "host/views/view_items.h"
#include "views/view_target.h"

namespace {

// Views are read against the target of view_target.h.
class ViewReaderTest : public testing::Test, protected zeltest::ViewTarget {
 protected:
  // Reads `sql` as the view `src_name` and gives its SELECT text, or "error: " and the reader's
  // sentence (the view is then taken out of the database again).
  std::string Read(const std::string& sql, const ZelString& src_name = u"v",
                   const ZelString& name = u"v") {
    // The view is entered before it is read, so the reader works on a database that already holds
    // it. The ReadsItself case, SELECT * FROM v under the default name v, depends on this state.
    CZelMySQLPHPQueryInfo* view = AddView(src_name, name);
    std::string error;
    if (!ReadViewSql(sql, *view, database_, error)) {
      // A refused view must not stay: later views could find it by its name, and tests that count
      // back from the end of Queries would reach the wrong entry. The pointer view is not to be
      // used after this.
      database_.Queries.pop_back();
      return "error: " + error;
    }
    // After a success the view stays in Queries, so that LastView can reach it and views read
    // later in the same test can select from it.
    std::string built = zel::ToUtf8(view->BuildQuerySQL());
    return built;
  }

  // Call it only after a Read that succeeded. A refused Read removes its view, which leaves an
  // earlier view at the end of the list, or none, and back() on an empty list is undefined
  // behaviour.
  CZelQueryInfo& LastView() { return *database_.Queries.back(); }
};

// One accepted view. The strings are literals, so the cases can be copied into the test parameters
// without owning anything.
struct ViewCase {
  const char* name;
  // Either a bare SELECT or a whole CREATE VIEW statement with its optional column list; the
  // reader takes both.
  const char* sql;
  // The complete MySQL text, with the target's names: customers appears as clients, name as
  // full_name, city as town and total as amount.
  const char* expected;
};
// GoogleTest finds this by argument lookup and prints the case's name, where it would otherwise
// dump the bytes of the struct.
void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

// The parameter comes in through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class ViewReaderCaseTest : public ViewReaderTest, public testing::WithParamInterface<ViewCase> {};

// An unexpected refusal also lands in this comparison: Read then returns "error: " and the
// sentence, which shows up in the failure message as the actual text.
TEST_P(ViewReaderCaseTest, BuildsTheMySQLSelect) {
  EXPECT_EQ(Read(GetParam().sql), GetParam().expected) << GetParam().sql;
}

// GoogleTest takes only letters, digits and underscores in these names and wants them unique
// within an instantiation, so a case name such as "Left join" would stop the test program.
std::string CaseName(const testing::TestParamInfo<ViewCase>& info) { return info.param.name; }

// Names of the result columns. A star stays a star unless the columns need names of their own: a
// column list of the view or a clash expands it. Clashes are numbered from the second on, so three
// columns called x become x, x:1 and x:2. An expression without an alias is named by its source
// text, as total * 2 is, but one that spans lines or is too long for a name gets no alias. Under
// DISTINCT a text is cast to BINARY, so that MySQL tells values apart by bytes, and the alias
// `town` keeps its name.
INSTANTIATE_TEST_SUITE_P(
    SelectList, ViewReaderCaseTest,
    testing::Values(
        ViewCase{"Star", "SELECT * FROM customers", "SELECT * FROM `clients`"},
        ViewCase{"RenamedColumns", "select name, City from Customers",
                 "SELECT `clients`.`full_name`,`clients`.`town` FROM `clients`"},
        ViewCase{"AliasWithAs", "SELECT c.name AS who FROM customers AS c",
                 "SELECT `c`.`full_name` AS `who` FROM `clients` AS `c`"},
        ViewCase{"AliasWithoutAs", "SELECT c.name who, c.city 'where' FROM customers c",
                 "SELECT `c`.`full_name` AS `who`,`c`.`town` AS `where` FROM `clients` AS `c`"},
        ViewCase{"TableStarUnderAlias", "SELECT o.*, c.name FROM orders o, customers c",
                 "SELECT `o`.*,`c`.`full_name` FROM `orders` AS `o`,`clients` AS `c`"},
        ViewCase{"TableStar", "SELECT customers.* FROM customers",
                 "SELECT `clients`.* FROM `clients`"},
        ViewCase{"DistinctTextsOnTheirBytes", "SELECT DISTINCT city, id FROM customers",
                 "SELECT DISTINCT CAST(`clients`.`town` AS BINARY) AS `town`,`clients`.`id` FROM "
                 "`clients`"},
        ViewCase{"All", "SELECT ALL city FROM customers",
                 "SELECT ALL `clients`.`town` FROM `clients`"},
        ViewCase{
            "ExpressionNamedAsInSQLite", "SELECT total * 2, count(*) FROM orders",
            "SELECT `orders`.`amount` * 2 AS `total * 2`,COUNT(*) AS `count(*)` FROM `orders`"},
        ViewCase{"LongOrMultiLineExpressionsLeftToMySQL",
                 "SELECT id +\n 1, 'a text literal long enough to make the column name too long' "
                 "|| name "
                 "FROM customers",
                 "SELECT `clients`.`id` + 1,CONCAT('a text literal long enough to make the column "
                 "name too "
                 "long',`clients`.`full_name`) FROM `clients`"},
        ViewCase{"QuotedNames", "SELECT \"x y\" FROM odd", "SELECT `od``d`.`x``y` FROM `od``d`"},
        ViewCase{"WithoutFrom", "SELECT 1 AS one, 'a' AS a", "SELECT 1 AS `one`,'a' AS `a`"},
        ViewCase{"CreateViewText",
                 "CREATE VIEW IF NOT EXISTS \"v\" AS -- all names\n"
                 "  SELECT [name] FROM `customers` /* all */;",
                 "SELECT `clients`.`full_name` FROM `clients`"},
        ViewCase{"ColumnListOfTheView",
                 "CREATE TEMP VIEW v(a, b) AS SELECT id, name FROM customers",
                 "SELECT `clients`.`id` AS `a`,`clients`.`full_name` AS `b` FROM `clients`"},
        ViewCase{
            "ColumnListOverStar", "CREATE VIEW v(a, b, c) AS SELECT * FROM customers",
            "SELECT `clients`.`id` AS `a`,`clients`.`full_name` AS `b`,`clients`.`town` AS `c` "
            "FROM `clients`"},
        ViewCase{"DuplicateNamesGetSQLiteNames",
                 "SELECT * FROM customers c JOIN orders o ON o.customer_id = c.id",
                 "SELECT `c`.`id`,`c`.`full_name`,`c`.`town`,`o`.`id` AS `id:1`,`o`.`client_id`,"
                 "`o`.`amount`,`o`.`note`,`o`.`created` FROM `clients` AS `c` JOIN `orders` AS `o` "
                 "ON `o`.`client_id` = `c`.`id`"},
        ViewCase{"DuplicateAliases", "SELECT id AS x, name AS x, city AS x FROM customers",
                 "SELECT `clients`.`id` AS `x`,`clients`.`full_name` AS `x:1`,"
                 "`clients`.`town` AS `x:2` FROM `clients`"}),
    CaseName);

// Expressions whose plain copy would mean something else on MySQL. An integer divided by an
// integer becomes DIV, since MySQL's / gives 7 / 2 as 3.5 where SQLite gives 3. A product that may
// pass 64 bits starts from a DECIMAL(65,0): with id = 2, id * 9223372036854775807 would otherwise
// stop with an overflow. Casts to integer truncate first, because MySQL's own cast rounds 2.7 to
// 3. SQLite ranks < above =, MySQL ranks them equally, so id = total < 5 needs parentheses. Texts
// are compared as BINARY, IS becomes <=>, and log(), base 10 in SQLite, becomes LOG10.
INSTANTIATE_TEST_SUITE_P(
    Expressions, ViewReaderCaseTest,
    testing::Values(
        ViewCase{"Concatenation", "SELECT name || ' (' || city || ')' AS label FROM customers",
                 "SELECT CONCAT(`clients`.`full_name`,' (',`clients`.`town`,')') AS `label` "
                 "FROM `clients`"},
        ViewCase{"StringLiteralsReescaped", "SELECT 'it''s a \\ \"path\"' AS t",
                 "SELECT 'it\\'s a \\\\ \\\"path\\\"' AS `t`"},
        ViewCase{"Literals",
                 "SELECT x'0aff' AS b, NULL AS n, TRUE AS t, 0x10 AS h, 1_000 AS k, .5 AS f",
                 "SELECT X'0AFF' AS `b`,NULL AS `n`,TRUE AS `t`,16 AS `h`,1000 AS `k`,.5e0 AS `f`"},
        ViewCase{
            "ArithmeticPrecedence",
            "SELECT (total + 1) * 2 AS x, total - (1 - id) AS y, total - 1 - id AS z, "
            "-(-total) AS u, 2 * -total AS w FROM orders",
            "SELECT (`orders`.`amount` + 1) * 2 AS `x`,`orders`.`amount` - (1 - `orders`.`id`) "
            "AS `y`,`orders`.`amount` - 1 - `orders`.`id` AS `z`,-(-`orders`.`amount`) AS `u`,"
            "2 * -`orders`.`amount` AS `w` FROM `orders`"},
        ViewCase{"IntegerDivision",
                 "SELECT total / 2 AS half, total / 2.0 AS real_half, count(*) * 100 / 3 AS p "
                 "FROM orders",
                 "SELECT `orders`.`amount` DIV 2 AS `half`,`orders`.`amount` / 2.0e0 AS "
                 "`real_half`,COUNT(*) * 100 DIV 3 AS `p` FROM `orders`"},
        ViewCase{"IntegersThatMayPass64BitsAsDecimal",
                 "SELECT id * 9223372036854775807 AS big, -(id * 4294967296 * 4294967296) AS neg "
                 "FROM orders",
                 "SELECT CAST(`orders`.`id` AS DECIMAL(65,0)) * 9223372036854775807 AS `big`,"
                 "-(CAST(`orders`.`id` AS DECIMAL(65,0)) * 4294967296 * 4294967296) AS `neg` FROM "
                 "`orders`"},
        ViewCase{"RemainderCutsToIntegers", "SELECT total % 2.5 AS r FROM orders",
                 "SELECT `orders`.`amount` % CAST(TRUNCATE(2.5e0,0) AS SIGNED) AS `r` FROM "
                 "`orders`"},
        ViewCase{"TextComparedByBytes",
                 "SELECT id FROM customers WHERE name < city AND city IN ('a', NULL) AND "
                 "name BETWEEN 'a' AND 'b'",
                 "SELECT `clients`.`id` FROM `clients` WHERE CAST(`clients`.`full_name` AS BINARY) "
                 "< CAST(`clients`.`town` AS BINARY) AND CAST(`clients`.`town` AS BINARY) IN "
                 "(CAST('a' AS BINARY),NULL) AND CAST(`clients`.`full_name` AS BINARY) BETWEEN "
                 "CAST('a' AS BINARY) AND CAST('b' AS BINARY)"},
        ViewCase{"AverageAsDoubles", "SELECT avg(total) AS a FROM orders",
                 "SELECT AVG(`orders`.`amount` + 0e0) AS `a` FROM `orders`"},
        ViewCase{"PiAsADouble", "SELECT pi() AS p", "SELECT 3.141592653589793e0 AS `p`"},
        ViewCase{"NestedComparisons", "SELECT id FROM orders WHERE (total > 1) = (note IS NULL)",
                 "SELECT `orders`.`id` FROM `orders` WHERE (`orders`.`amount` > 1) = "
                 "(`orders`.`note` IS NULL)"},
        ViewCase{
            "SQLiteRanksLessBeforeEquals", "SELECT id FROM orders WHERE id = total < 5",
            "SELECT `orders`.`id` FROM `orders` WHERE `orders`.`id` = (`orders`.`amount` < 5)"},
        ViewCase{"NotWithParentheses", "SELECT id FROM orders WHERE NOT total > 5 OR NOT id",
                 "SELECT `orders`.`id` FROM `orders` WHERE NOT (`orders`.`amount` > 5) OR "
                 "NOT `orders`.`id`"},
        ViewCase{
            "OrInsideAnd", "SELECT id FROM orders WHERE (id = 1 OR id = 2) AND note <> ''",
            "SELECT `orders`.`id` FROM `orders` WHERE (`orders`.`id` = 1 OR `orders`.`id` = 2) "
            "AND CAST(`orders`.`note` AS BINARY) <> CAST('' AS BINARY)"},
        ViewCase{"IsAndIsNot", "SELECT id FROM orders WHERE note IS 'x' AND total IS NOT created",
                 "SELECT `orders`.`id` FROM `orders` WHERE CAST(`orders`.`note` AS BINARY) <=> "
                 "CAST('x' AS BINARY) AND NOT (`orders`.`amount` <=> `orders`.`created`)"},
        ViewCase{"NullTests",
                 "SELECT id FROM orders WHERE note ISNULL OR note NOTNULL OR note NOT NULL",
                 "SELECT `orders`.`id` FROM `orders` WHERE `orders`.`note` IS NULL OR "
                 "`orders`.`note` IS NOT NULL OR `orders`.`note` IS NOT NULL"},
        ViewCase{"InAndBetween",
                 "SELECT id FROM orders WHERE id IN (1, 2, 3) AND total NOT BETWEEN 1 AND 10",
                 "SELECT `orders`.`id` FROM `orders` WHERE `orders`.`id` IN (1,2,3) AND "
                 "`orders`.`amount` NOT BETWEEN 1 AND 10"},
        ViewCase{"EmptyInList", "SELECT id FROM orders WHERE id IN () OR id NOT IN ()",
                 "SELECT `orders`.`id` FROM `orders` WHERE FALSE OR TRUE"},
        ViewCase{"Case",
                 "SELECT CASE WHEN total > 100 THEN 'big' ELSE 'small' END AS size, "
                 "CASE note WHEN 'a' THEN 1 WHEN 'b' THEN 2 END AS k FROM orders",
                 "SELECT CASE WHEN `orders`.`amount` > 100 THEN 'big' ELSE 'small' END AS `size`,"
                 "CASE CAST(`orders`.`note` AS BINARY) WHEN CAST('a' AS BINARY) THEN 1 WHEN "
                 "CAST('b' AS BINARY) THEN 2 END AS `k` FROM `orders`"},
        ViewCase{"CastByAffinity",
                 "SELECT CAST(total AS INTEGER) AS i, CAST(id AS VARCHAR(10)) AS t, "
                 "CAST(total AS REAL) AS r, CAST(note AS BLOB) AS b FROM orders",
                 "SELECT CAST(TRUNCATE(`orders`.`amount`,0) AS SIGNED) AS `i`,"
                 "CAST(`orders`.`id` AS CHAR) AS `t`,`orders`.`amount` + 0e0 AS `r`,"
                 "CAST(`orders`.`note` AS BINARY) AS `b` FROM `orders`"},
        ViewCase{
            "Functions",
            "SELECT length(name) AS l, ifnull(city, '?') AS c, max(id, 5) AS m, "
            "substr(name, 1, 2) AS s, iif(id > 1, 'y', 'n') AS i, log(id) AS g, trunc(id) AS t "
            "FROM customers",
            "SELECT CHAR_LENGTH(`clients`.`full_name`) AS `l`,IFNULL(`clients`.`town`,'?') AS `c`,"
            "GREATEST(`clients`.`id`,5) AS `m`,SUBSTRING(`clients`.`full_name`,1,2) AS `s`,"
            "IF(`clients`.`id` > 1,'y','n') AS `i`,LOG10(`clients`.`id`) AS `g`,"
            "TRUNCATE(`clients`.`id`,0) AS `t` FROM `clients`"},
        ViewCase{"Aggregates",
                 "SELECT count(DISTINCT city) AS n, min(id) AS low, count() AS c FROM customers",
                 "SELECT COUNT(DISTINCT CAST(`clients`.`town` AS BINARY)) AS `n`,"
                 "MIN(`clients`.`id`) AS `low`,COUNT(*) AS `c` FROM `clients`"},
        ViewCase{"CurrentTimeIsUtc", "SELECT CURRENT_TIMESTAMP AS now, CURRENT_DATE AS today",
                 "SELECT UTC_TIMESTAMP() AS `now`,UTC_DATE() AS `today`"},
        ViewCase{"DoubleQuotedStringOfOldSQLite", "SELECT id FROM customers WHERE city = \"Rome\"",
                 "SELECT `clients`.`id` FROM `clients` WHERE CAST(`clients`.`town` AS BINARY) = "
                 "CAST('Rome' AS BINARY)"}),
    CaseName);

// Clauses, joins and limits. An alias used in WHERE, GROUP BY or ORDER BY is replaced by its
// expression, since MySQL does not accept a select alias in WHERE. A column number stays a number
// unless it points at a text: ORDER BY 2, 1 over id, name becomes the BINARY cast of full_name,
// then 1. LIMIT is written offset first, so LIMIT 10 OFFSET 5 gives LIMIT 5,10, and a limit of -1
// becomes 2147483647. A comma before a JOIN turns into CROSS JOIN, because MySQL binds the comma
// more loosely and the ON could not see the first table.
INSTANTIATE_TEST_SUITE_P(
    Clauses, ViewReaderCaseTest,
    testing::Values(
        ViewCase{"WhereParts",
                 "SELECT id FROM orders WHERE total > 100 AND note IS NOT NULL AND created < 5",
                 "SELECT `orders`.`id` FROM `orders` WHERE `orders`.`amount` > 100 AND "
                 "`orders`.`note` IS NOT NULL AND `orders`.`created` < 5"},
        ViewCase{"GroupAndOrder",
                 "SELECT customer_id, count(*) AS n, sum(total) AS s FROM orders "
                 "GROUP BY customer_id ORDER BY s DESC, customer_id ASC, 1",
                 "SELECT `orders`.`client_id`,COUNT(*) AS `n`,SUM(`orders`.`amount`) AS `s` "
                 "FROM `orders` GROUP BY `orders`.`client_id` ORDER BY SUM(`orders`.`amount`) DESC,"
                 "`orders`.`client_id` ASC,1"},
        ViewCase{"AliasInWhereAndGroupBy",
                 "SELECT total * 2 AS twice FROM orders WHERE twice > 10 GROUP BY twice",
                 "SELECT `orders`.`amount` * 2 AS `twice` FROM `orders` WHERE "
                 "`orders`.`amount` * 2 > 10 GROUP BY `orders`.`amount` * 2"},
        ViewCase{"Limit", "SELECT id FROM orders LIMIT 10",
                 "SELECT `orders`.`id` FROM `orders` LIMIT 0,10"},
        ViewCase{"LimitOffset", "SELECT id FROM orders LIMIT 10 OFFSET 5",
                 "SELECT `orders`.`id` FROM `orders` LIMIT 5,10"},
        ViewCase{"LimitWithComma", "SELECT id FROM orders LIMIT 5, 10",
                 "SELECT `orders`.`id` FROM `orders` LIMIT 5,10"},
        ViewCase{"NoLimitWithOffset", "SELECT id FROM orders LIMIT -1 OFFSET 3",
                 "SELECT `orders`.`id` FROM `orders` LIMIT 3,2147483647"},
        ViewCase{"LeftOuterJoin",
                 "SELECT c.name, o.total FROM customers c LEFT OUTER JOIN orders o "
                 "ON o.customer_id = c.id",
                 "SELECT `c`.`full_name`,`o`.`amount` FROM `clients` AS `c` LEFT OUTER JOIN "
                 "`orders` AS `o` ON `o`.`client_id` = `c`.`id`"},
        ViewCase{
            "SelfJoin",
            "SELECT a.name, b.name AS other FROM customers a JOIN customers b ON b.city = a.city "
            "AND b.id <> a.id",
            "SELECT `a`.`full_name`,`b`.`full_name` AS `other` FROM `clients` AS `a` JOIN "
            "`clients` AS `b` ON CAST(`b`.`town` AS BINARY) = CAST(`a`.`town` AS BINARY) AND "
            "`b`.`id` <> `a`.`id`"},
        ViewCase{"GroupedTextGivenAsItsBytes",
                 "SELECT city, count(*) AS n FROM customers GROUP BY city ORDER BY city",
                 "SELECT CAST(`clients`.`town` AS BINARY) AS `town`,COUNT(*) AS `n` FROM `clients` "
                 "GROUP BY CAST(`clients`.`town` AS BINARY) ORDER BY CAST(`clients`.`town` AS "
                 "BINARY)"},
        ViewCase{"GroupByNumberOfATextColumn",
                 "SELECT city, count(*) AS n FROM customers GROUP BY 1",
                 "SELECT CAST(`clients`.`town` AS BINARY) AS `town`,COUNT(*) AS `n` FROM `clients` "
                 "GROUP BY CAST(`clients`.`town` AS BINARY)"},
        ViewCase{"OrderByNumberOfATextColumn", "SELECT id, name FROM customers ORDER BY 2, 1",
                 "SELECT `clients`.`id`,`clients`.`full_name` FROM `clients` ORDER BY "
                 "CAST(`clients`.`full_name` AS BINARY),1"},
        ViewCase{
            "LeftJoinWithoutCondition", "SELECT c.name FROM customers c LEFT JOIN profiles p",
            "SELECT `c`.`full_name` FROM `clients` AS `c` LEFT JOIN `profiles` AS `p` ON TRUE"},
        ViewCase{"InnerAndCrossJoin",
                 "SELECT name FROM customers INNER JOIN profiles ON profiles.id = customers.id "
                 "CROSS JOIN notes",
                 "SELECT `clients`.`full_name` FROM `clients` INNER JOIN `profiles` ON "
                 "`profiles`.`id` = `clients`.`id` CROSS JOIN `notes`"},
        ViewCase{"CommaBeforeJoin",
                 "SELECT c.name FROM customers c, orders o JOIN profiles p ON p.id = c.id",
                 "SELECT `c`.`full_name` FROM `clients` AS `c` CROSS JOIN `orders` AS `o` JOIN "
                 "`profiles` AS `p` ON `p`.`id` = `c`.`id`"},
        ViewCase{"CommaWithOn", "SELECT bio FROM customers c, profiles p ON p.id = c.id",
                 "SELECT `p`.`biography` FROM `clients` AS `c` JOIN `profiles` AS `p` ON "
                 "`p`.`id` = `c`.`id`"},
        ViewCase{"UsingColumnOnceInStar", "SELECT * FROM customers JOIN profiles USING (id)",
                 "SELECT * FROM `clients` JOIN `profiles` USING (`id`)"},
        ViewCase{"UsingColumnNamedAlone", "SELECT id, bio FROM customers JOIN profiles USING (id)",
                 "SELECT `clients`.`id`,`profiles`.`biography` FROM `clients` JOIN `profiles` "
                 "USING (`id`)"},
        ViewCase{
            "SchemaMainAndIndexHints",
            "SELECT main.customers.name FROM main.customers INDEXED BY ix, profiles NOT INDEXED",
            "SELECT `clients`.`full_name` FROM `clients`,`profiles`"}),
    CaseName);

// One view that the reader must refuse.
struct RefusedCase {
  const char* name;
  const char* sql;
  // The sentence alone, without the "error: " that Read puts in front; the test adds the prefix
  // before it compares.
  const char* error;
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

// Shares Read with the accepted cases but has its own parameter type, so a refused case cannot
// slip into a table of accepted ones.
class ViewReaderRefusalTest : public ViewReaderTest,
                              public testing::WithParamInterface<RefusedCase> {};

// The sentence is compared in full: a change of wording in the reader has to be made in these
// tables as well. If the view is accepted after all, the SELECT text that was built appears as the
// actual value.
TEST_P(ViewReaderRefusalTest, SaysWhatItCannotTake) {
  EXPECT_EQ(Read(GetParam().sql), std::string("error: ") + GetParam().error) << GetParam().sql;
}

// The same rule as for CaseName holds: letters, digits and underscores, unique within one
// instantiation.
std::string RefusedName(const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; }

// Syntax that the reader does not convert, and statements that are broken. The sentence names the
// construct or quotes the place, so each case also pins which check answers. LIMIT 3000000000 is
// an integer but lies above 2147483647, the largest value of the int32_t in which GetLimit hands
// limits out; LIMIT 2.5 fails earlier for not being an integer. A closing semicolon is accepted,
// as the CreateViewText case shows, but a second statement behind it is a syntax error at its
// first word, here DROP.
INSTANTIATE_TEST_SUITE_P(
    Forms, ViewReaderRefusalTest,
    testing::Values(
        RefusedCase{"Union", "SELECT id FROM orders UNION SELECT id FROM customers",
                    "UNION (a compound select) cannot be converted."},
        RefusedCase{"Except", "SELECT id FROM orders EXCEPT SELECT id FROM customers",
                    "EXCEPT (a compound select) cannot be converted."},
        RefusedCase{"SubQueryInFrom", "SELECT id FROM (SELECT id FROM orders)",
                    "A sub-query or a parenthesised join in FROM cannot be converted."},
        RefusedCase{"SubQueryInIn", "SELECT id FROM orders WHERE id IN (SELECT id FROM customers)",
                    "A sub-query cannot be converted."},
        RefusedCase{"ScalarSubQuery", "SELECT (SELECT 1) AS x", "A sub-query cannot be converted."},
        RefusedCase{"Exists", "SELECT id FROM orders WHERE NOT EXISTS (SELECT 1)",
                    "A sub-query (EXISTS) cannot be converted."},
        RefusedCase{"With", "WITH x AS (SELECT 1) SELECT * FROM x",
                    "WITH (a common table expression) cannot be converted."},
        RefusedCase{"Values", "VALUES (1)", "VALUES cannot be converted."},
        RefusedCase{"WindowFunction", "SELECT row_number() OVER (ORDER BY id) AS r FROM orders",
                    "A window function (OVER) cannot be converted."},
        RefusedCase{"NaturalJoin", "SELECT * FROM orders NATURAL JOIN customers",
                    "NATURAL JOIN cannot be converted."},
        RefusedCase{"FullJoin", "SELECT * FROM orders FULL JOIN customers",
                    "FULL JOIN cannot be converted."},
        RefusedCase{"Glob", "SELECT id FROM orders WHERE note GLOB 'a*'",
                    "GLOB cannot be converted."},
        RefusedCase{"Regexp", "SELECT id FROM orders WHERE note NOT REGEXP 'a'",
                    "REGEXP cannot be converted."},
        RefusedCase{"JsonOperator", "SELECT note ->> '$.a' AS a FROM orders",
                    "The JSON operator ->> cannot be converted."},
        RefusedCase{"Collate", "SELECT id FROM orders ORDER BY note COLLATE NOCASE",
                    "COLLATE cannot be converted."},
        RefusedCase{"NullsLast", "SELECT id FROM orders ORDER BY note NULLS LAST",
                    "NULLS FIRST and NULLS LAST cannot be converted."},
        RefusedCase{"Having",
                    "SELECT customer_id FROM orders GROUP BY customer_id HAVING count(*) > 1",
                    "HAVING cannot be converted."},
        RefusedCase{"BitwiseOperator", "SELECT id & 1 AS b FROM orders",
                    "The bitwise operator & cannot be converted."},
        RefusedCase{"Parameter", "SELECT id FROM orders WHERE id = ?",
                    "The parameter at \"?\" cannot stand in a view."},
        RefusedCase{"UnknownFunction", "SELECT date(created) AS d FROM orders",
                    "The function date() cannot be converted."},
        RefusedCase{"FunctionWithOtherArguments", "SELECT trim(note, 'x') AS t FROM orders",
                    "The function trim() with 2 arguments cannot be converted."},
        RefusedCase{"GroupConcat", "SELECT group_concat(note, ', ') AS g FROM orders",
                    "The function group_concat() cannot be converted (MySQL cuts its result at "
                    "group_concat_max_len, 1024 bytes by default, and joins the values in an order "
                    "of its own)."},
        RefusedCase{"CastToNumeric", "SELECT CAST(total AS NUMERIC) AS n FROM orders",
                    "CAST to NUMERIC cannot be converted."},
        RefusedCase{"TableValuedFunction", "SELECT * FROM json_each('[1]')",
                    "The table-valued function \"json_each\" cannot be converted."},
        RefusedCase{"AttachedDatabase", "SELECT * FROM other.orders",
                    "A table of the attached database \"other\" cannot be converted."},
        RefusedCase{"RightJoinUsing", "SELECT * FROM customers RIGHT JOIN profiles USING (id)",
                    "RIGHT JOIN with USING cannot be converted."},
        RefusedCase{"LimitExpression", "SELECT id FROM orders LIMIT 2.5",
                    "A LIMIT or OFFSET other than an integer cannot be converted."},
        RefusedCase{"LimitTooLarge", "SELECT id FROM orders LIMIT 3000000000",
                    "A LIMIT or OFFSET beyond 2147483647 cannot be converted."},
        RefusedCase{"RowValue", "SELECT id FROM orders WHERE (id, total) = (1, 2)",
                    "A row value cannot be converted."},
        RefusedCase{"SyntaxError", "SELECT id FROM orders WHERE id = = 1",
                    "Syntax error near \"=\"."},
        RefusedCase{"EndsTooEarly", "SELECT id FROM orders WHERE", "The statement ends too early."},
        RefusedCase{"TrailingText", "SELECT id FROM orders; DROP TABLE orders",
                    "Syntax error near \"DROP\"."},
        RefusedCase{"UnclosedString", "SELECT 'abc",
                    "The string literal at \"'abc\" is not closed."}),
    RefusedName);

// Forms that MySQL would mostly run, but with other results, which is why they are refused and not
// rendered. Take note = 1 for a text column holding '1abc': MySQL reads the text as the number 1
// and finds them equal, SQLite compares it with '1' and does not. The division case is about one
// quotient: -9223372036854775808 / -1 is 9223372036854775808, one more than 64 bits hold. With the
// divisor id a -1 cannot be ruled out; total / 2 among the accepted cases has a literal divisor
// and passes.
INSTANTIATE_TEST_SUITE_P(
    NotTheSameOnMySQL, ViewReaderRefusalTest,
    testing::Values(
        RefusedCase{"TextComparedWithNumber", "SELECT id FROM orders WHERE note = 1",
                    "A comparison of a text with an integer cannot be converted (MySQL compares "
                    "them otherwise than SQLite)."},
        RefusedCase{"TextAsTruthValue", "SELECT id FROM orders WHERE note",
                    "A text used as true or false in WHERE cannot be converted (MySQL reads it "
                    "otherwise than SQLite)."},
        RefusedCase{"TextInArithmetic", "SELECT note + 1 AS n FROM orders",
                    "A text as an operand of + cannot be converted (MySQL reads texts as numbers "
                    "otherwise than SQLite)."},
        RefusedCase{"RoundOfAReal", "SELECT round(total * 0.5) AS r FROM orders",
                    "Round() of a real cannot be converted (MySQL rounds a half of a double to "
                    "even, SQLite away from zero)."},
        RefusedCase{"RoundToNegativeDigits", "SELECT round(total, -1) AS r FROM orders",
                    "Round() to other digits than a literal integer from 0 cannot be converted "
                    "(SQLite takes a negative number of digits as 0)."},
        RefusedCase{"RealAsText", "SELECT 'n=' || (total / 2.0) AS t FROM orders",
                    "A real as text in || cannot be converted (SQLite and MySQL write numbers "
                    "other than integers differently)."},
        RefusedCase{"CastOfARealToText", "SELECT CAST(total / 2.0 AS TEXT) AS t FROM orders",
                    "A real as text in CAST to TEXT cannot be converted (SQLite and MySQL write "
                    "numbers other than integers differently)."},
        RefusedCase{"CastOfATextToInteger", "SELECT CAST(note AS INTEGER) AS i FROM orders",
                    "CAST of a text to INTEGER cannot be converted (MySQL reads the number a text "
                    "starts with otherwise than SQLite)."},
        RefusedCase{"MaxOfTexts", "SELECT max(note) AS m FROM orders",
                    "Max() of a text cannot be converted (MySQL orders texts by their collation)."},
        RefusedCase{"GroupByATextExpression",
                    "SELECT count(*) AS n FROM orders GROUP BY lower(note)",
                    "GROUP BY a text expression cannot be converted (MySQL groups texts by their "
                    "collation)."},
        RefusedCase{"GroupedTextInsideAnExpression",
                    "SELECT upper(city) AS u, count(*) AS n FROM customers GROUP BY city",
                    "The grouped text column \"city\" inside an expression of the select list "
                    "cannot be converted (it is grouped on its bytes, which the select list must "
                    "give as they are)."},
        RefusedCase{"DistinctStarOverTexts", "SELECT DISTINCT * FROM orders",
                    "DISTINCT over \"*\" with a text among its columns cannot be converted "
                    "(MySQL compares texts by their collation)."},
        RefusedCase{"LikeOfANumber", "SELECT id FROM orders WHERE total LIKE '1%'",
                    "LIKE of an integer cannot be converted (MySQL turns it into a text otherwise "
                    "than SQLite)."},
        RefusedCase{"LikeEscapedByALetter",
                    "SELECT id FROM orders WHERE note LIKE 'ax%' ESCAPE 'x'",
                    "LIKE with ESCAPE other than a literal pattern and a character that is no "
                    "letter cannot be converted (its letters are folded)."},
        RefusedCase{"SubstrFromZero", "SELECT substr(note, 0, 2) AS s FROM orders",
                    "Substr() with a position or length other than a literal integer from 1 "
                    "cannot be converted (SQLite counts a position of 0 or below and a negative "
                    "length otherwise)."},
        RefusedCase{"DivisionThatMayPass64Bits",
                    "SELECT -9223372036854775807 / id AS q FROM orders",
                    "A division of an integer by an integer that may be -1 cannot be converted "
                    "(SQLite turns the one quotient beyond 64 bits into a real, MySQL stops)."},
        RefusedCase{"UsingOfTexts", "SELECT * FROM orders JOIN notes USING (note)",
                    "The USING column \"note\" is not a column of \"notes\"."},
        RefusedCase{"CaseOfMixedKinds",
                    "SELECT CASE WHEN id > 1 THEN note ELSE id END AS c "
                    "FROM orders",
                    "CASE of a text and an integer cannot be converted (MySQL gives the values one "
                    "type, SQLite keeps each as it is)."}),
    RefusedName);

// Name lookup. Names in the SQL are those of the source, and each has to lead to a table or column
// that is selected for the target. An alias hides the table's own name, so orders.id is unknown
// once FROM says orders o. USING needs one name on both sides: id of customers stays id, but id of
// notes is note_id on the target, so the join cannot be written with USING. The byte 0xFF occurs
// in no valid UTF-8 text, so the last case fails on the encoding of the SQL.
INSTANTIATE_TEST_SUITE_P(
    Names, ViewReaderRefusalTest,
    testing::Values(
        RefusedCase{
            "MissingTable", "SELECT a FROM missing",
            "The view reads \"missing\", which is not among the target's tables and views."},
        RefusedCase{"TableNotSelected", "SELECT * FROM hidden",
                    "The view reads \"hidden\", which is not selected for the target."},
        RefusedCase{"ColumnNotSelected", "SELECT b FROM archive",
                    "The column \"archive.b\" is not selected for the target."},
        RefusedCase{"ReadsItself", "SELECT * FROM v", "The view reads itself."},
        RefusedCase{"MissingColumn", "SELECT nope FROM orders",
                    "The column \"nope\" is not found in the tables that the view reads."},
        RefusedCase{"MissingQualifiedColumn", "SELECT o.nope FROM orders o",
                    "The column \"o.nope\" is not found in the tables that the view reads."},
        RefusedCase{"RowId", "SELECT rowid FROM orders",
                    "The column \"rowid\" is not found in the tables that the view reads."},
        RefusedCase{"AmbiguousColumn", "SELECT id FROM orders, customers",
                    "The column \"id\" is ambiguous."},
        RefusedCase{"TableNameBehindAlias", "SELECT orders.id FROM orders o",
                    "\"orders\" is not a table of the view's FROM list."},
        RefusedCase{"UnknownQualifier", "SELECT x.* FROM orders",
                    "\"x\" is not a table of the view's FROM list."},
        RefusedCase{"UsingNamedDifferently", "SELECT * FROM customers JOIN notes USING (id)",
                    "The USING column \"id\" has different names in the target's tables (id and "
                    "note_id)."},
        RefusedCase{"UsingMissingOnTheRight", "SELECT * FROM customers JOIN profiles USING (name)",
                    "The USING column \"name\" is not a column of \"profiles\"."},
        RefusedCase{"ColumnListOfOtherLength", "CREATE VIEW v(a) AS SELECT id, name FROM customers",
                    "The view names 1 columns, but its SELECT gives 2."},
        RefusedCase{"StarWithoutFrom", "SELECT *",
                    "\"*\" without a FROM list cannot be converted."},
        RefusedCase{"InvalidUtf8", "SELECT '\xFF'", "The view's SQL is not valid UTF-8."}),
    RefusedName);

// Checks the bookkeeping next to the items: which sources and columns the view uses, recorded
// under their source names although the SQL uses aliases and the rendered text shows target names.
TEST_F(ViewReaderTest, FillsSourcesAndColumnsAsWritten) {
  // The query mixes a qualified column, a bare one, a table star and columns in ON and WHERE, so
  // that each way of writing a reference is recorded once below.
  ASSERT_EQ(Read("SELECT c.name, city, o.* FROM customers c JOIN orders o ON o.customer_id = c.id "
                 "WHERE c.id > 1"),
            "SELECT `c`.`full_name`,`c`.`town`,`o`.* FROM `clients` AS `c` JOIN `orders` AS `o` "
            "ON `o`.`client_id` = `c`.`id` WHERE `c`.`id` > 1");
  CZelQueryInfo& view = LastView();
  ASSERT_EQ(view.SourceIDs.size(), 2u);
  auto source = view.SourceIDs.begin();
  EXPECT_EQ(source->first, u"customers");
  // The name is that of the source, the identity that of the target's table. Tables[0] is
  // customers and Tables[1] is orders in the shared target.
  EXPECT_EQ(source->second, database_.Tables[0]->GetID());
  ++source;
  EXPECT_EQ(source->first, u"orders");
  EXPECT_EQ(source->second, database_.Tables[1]->GetID());

  // Flattens the references to "table|field " pieces, so that one comparison covers their number,
  // order and content.
  std::string refs;
  for (const auto& [key, ref] : view.ColumnRefs) {
    refs += zel::ToUtf8(ref->GetTableName()) + "|" + zel::ToUtf8(ref->GetFieldName()) + " ";
  }
  // Aliases are resolved, so c.name is stored as customers|name. The bare city keeps an empty
  // table name, as it was written, and o.* is stored with the field "*". The column c.id stands in
  // both ON and WHERE but is listed once.
  EXPECT_EQ(refs, "customers|name |city orders|* orders|customer_id customers|id ");
  EXPECT_EQ(view.GetCorrect(), teCorrect);
}

// Pins the shape of the tree that the reader builds, not just its text: other code that walks the
// items relies on their kinds, operators and child counts.
TEST_F(ViewReaderTest, ProducesTheItemKindsOfTheQueryModel) {
  ASSERT_EQ(Read("SELECT name AS n, id + 1 AS k FROM customers WHERE id > 1 AND city = 'x'"),
            "SELECT `clients`.`full_name` AS `n`,`clients`.`id` + 1 AS `k` FROM `clients` WHERE "
            "`clients`.`id` > 1 AND CAST(`clients`.`town` AS BINARY) = CAST('x' AS BINARY)");
  CZelQueryInfo& view = LastView();
  // ASSERT and not EXPECT, because the code below indexes the list; going on with fewer items
  // would read past its end.
  ASSERT_EQ(view.SelectItems.size(), 2u);
  // A plain column is a SelectItemField that carries both sides: the source names as looked up and
  // the target names as rendered. Its alias sits on the item itself, whereas an aliased expression
  // is wrapped in a node of its own, as the second item shows.
  const auto* column = dynamic_cast<SelectItemField*>(view.SelectItems[0].get());
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->GetKind(), kSelectItemField);
  EXPECT_EQ(column->GetSrcTable(), u"customers");
  EXPECT_EQ(column->GetSrcField(), u"name");
  EXPECT_EQ(column->GetTable(), u"clients");
  EXPECT_EQ(column->GetField(), u"full_name");
  EXPECT_EQ(column->GetAlias(), u"n");

  // An alias node over an infix expression of a column and a literal.
  const SelectItem& alias = *view.SelectItems[1];
  EXPECT_EQ(alias.GetKind(), kSelectItemExpression);
  EXPECT_EQ(alias.GetOperator(), u"ALIAS");
  ASSERT_EQ(alias.Children.size(), 1u);
  const SelectItem& sum = *alias.Children[0];
  EXPECT_EQ(sum.GetKind(), kSelectItemExpression);
  EXPECT_EQ(sum.GetIsInfix(), 1);
  EXPECT_EQ(sum.GetOperator(), u"+");
  // The stored text is the expression as the view's SQL has it, with source names. GetExpression,
  // checked below, gives the same sum with the target's names and quotes.
  EXPECT_EQ(sum.GetStoredText(), u"id + 1");
  ASSERT_EQ(sum.Children.size(), 2u);
  EXPECT_EQ(sum.Children[0]->GetKind(), kSelectItemField);
  EXPECT_EQ(sum.GetExpression(), u"`clients`.`id` + 1");

  // The WHERE parts carry their connecting words.
  ASSERT_NE(view.WhereItem, nullptr);
  // The top-level AND is split: each operand is a child of WhereItem, in the order written. The
  // first child has no connecting word and the second starts with " AND ", so putting the texts
  // one after the other gives the whole condition.
  ASSERT_EQ(view.WhereItem->Children.size(), 2u);
  EXPECT_EQ(view.WhereItem->Children[0]->GetText(), u"`clients`.`id` > 1");
  EXPECT_EQ(view.WhereItem->Children[1]->GetText(),
            u" AND CAST(`clients`.`town` AS BINARY) = CAST('x' AS BINARY)");

  // Every item quotes with backquotes.
  std::vector<const SelectItem*> pending;
  // The three lists share one type, which lets them stand in a single braced list. WhereItem is a
  // single pointer, not a list, and is therefore pushed on its own afterwards.
  for (const auto& list : {&view.SelectItems, &view.FromItems, &view.WhereItem->Children}) {
    for (const auto& item : *list) pending.push_back(item.get());
  }
  pending.push_back(view.WhereItem.get());
  // Walks the trees with an explicit stack, so nested items are checked as well as the top level.
  // Each item is popped before its children are pushed, and the loop ends when no item is left.
  while (!pending.empty()) {
    const SelectItem* item = pending.back();
    pending.pop_back();
    EXPECT_EQ(item->GetQuoteOpen(), u"`");
    EXPECT_EQ(item->GetQuoteClose(), u"`");
    for (const auto& child : item->Children) pending.push_back(child.get());
  }
}

// DISTINCT and LIMIT are kept as properties of the query and not as items, so they are read back
// through their own getters.
TEST_F(ViewReaderTest, ModeAndLimit) {
  // Only the first 16 characters are compared, the length of "SELECT DISTINCT " with its last
  // space; the rest is covered by the getters below.
  ASSERT_EQ(Read("SELECT DISTINCT id FROM orders LIMIT 20 OFFSET 10").substr(0, 16),
            "SELECT DISTINCT ");
  CZelQueryInfo& view = LastView();
  EXPECT_EQ(view.GetSelectMode(), kSelectModeDistinct);
  EXPECT_EQ(view.HasLimit(), 1);
  // Both start at 0, a value that the SQL does not use, so the checks fail if GetLimit leaves them
  // untouched.
  int32_t offset = 0;
  int32_t count = 0;
  // The offset is the first argument and the count the second, the reverse of the order in LIMIT
  // 20 OFFSET 10.
  view.GetLimit(offset, count);
  EXPECT_EQ(offset, 10);
  EXPECT_EQ(count, 20);
  // GetSQL returns the view's text as it was given to the reader, not the MySQL text that was
  // built from it.
  EXPECT_EQ(view.GetSQL(), u"SELECT DISTINCT id FROM orders LIMIT 20 OFFSET 10");
}

// ReadViewSql is all or nothing. The test calls it directly because Read would take the refused
// view out of the database before it could be inspected.
TEST_F(ViewReaderTest, RefusedViewLeavesTheQueryUnchanged) {
  CZelMySQLPHPQueryInfo* view = AddView(u"v", u"v");
  std::string error;
  // The first column, id, resolves and only the second fails. A reader that wrote into the view as
  // it went along would leave an item or a reference behind, which the checks below would find.
  EXPECT_FALSE(ReadViewSql("SELECT id, nope FROM orders", *view, database_, error));
  EXPECT_EQ(error, "The column \"nope\" is not found in the tables that the view reads.");
  EXPECT_TRUE(view->SelectItems.empty());
  EXPECT_TRUE(view->FromItems.empty());
  EXPECT_TRUE(view->SourceIDs.empty());
  EXPECT_TRUE(view->ColumnRefs.empty());
  EXPECT_EQ(view->WhereItem, nullptr);
  // The source text is not stored either: a view with an empty GetSQL has not been read
  // successfully.
  EXPECT_EQ(view->GetSQL(), u"");
}

// The items hold on to the target's objects and not to finished text, so a name changed after the
// reading shows up in the next rendering, in expressions as well as in plain columns.
TEST_F(ViewReaderTest, RenderingFollowsLaterRenamesAndCopies) {
  ASSERT_EQ(Read("SELECT c.name, length(city) AS u FROM customers c WHERE c.id <> 0"),
            "SELECT `c`.`full_name`,CHAR_LENGTH(`c`.`town`) AS `u` FROM `clients` AS `c` WHERE "
            "`c`.`id` <> 0");
  // Building again resolves again and gives the same text.
  auto& view = static_cast<CZelMySQLPHPQueryInfo&>(LastView());
  EXPECT_EQ(zel::ToUtf8(view.BuildQuerySQL()),
            "SELECT `c`.`full_name`,CHAR_LENGTH(`c`.`town`) AS `u` FROM `clients` AS `c` WHERE "
            "`c`.`id` <> 0");
  // The target renamed afterwards: the expressions follow the resolved names.
  database_.Tables[0]->SetName(u"people");
  // Fields[2] is city, called town on the target until now. It is used inside length(), so this
  // covers a name within an expression, while the table's new name covers FROM.
  database_.Tables[0]->Fields[2]->SetName(u"place");
  // Clone hands over a raw pointer that the caller owns. The copy is taken after the renaming and
  // before the original is built again, so it has to resolve the new names by itself.
  std::unique_ptr<CZelMySQLPHPQueryInfo> copy(view.Clone(0));
  EXPECT_EQ(zel::ToUtf8(copy->BuildQuerySQL()),
            "SELECT `c`.`full_name`,CHAR_LENGTH(`c`.`place`) AS `u` FROM `people` AS `c` WHERE "
            "`c`.`id` <> 0");
  // The original follows the renaming too: its earlier rendering must not be kept as the answer.
  EXPECT_EQ(zel::ToUtf8(view.BuildQuerySQL()), zel::ToUtf8(copy->BuildQuerySQL()));
}

// A view can read views that were read before it, so the order of the Read calls matters. Columns
// are found by the source names of the view read and rendered by its target names: city of v1 is
// written as people.town. The join at the end shows that numbered names are made from source
// names: the second city becomes city:1 although the column is town on the target, and name needs
// no number because v1 calls it who.
TEST_F(ViewReaderTest, ViewsReadingViews) {
  // v1 is called "people" on the target.
  ASSERT_EQ(Read("SELECT id, name AS who, city FROM customers", u"v1", u"people"),
            "SELECT `clients`.`id`,`clients`.`full_name` AS `who`,`clients`.`town` FROM `clients`");
  EXPECT_EQ(Read("SELECT who, city FROM v1 WHERE id > 3", u"v2", u"v2"),
            "SELECT `people`.`who`,`people`.`town` FROM `people` WHERE `people`.`id` > 3");
  // No names clash here, so the star is kept and the columns of v1 are not written out.
  EXPECT_EQ(Read("SELECT * FROM v1", u"v3", u"v3"), "SELECT * FROM `people`");
  EXPECT_EQ(Read("SELECT p.who FROM v1 p", u"v4", u"v4"), "SELECT `p`.`who` FROM `people` AS `p`");

  // Through a "*" of the view read.
  ASSERT_EQ(Read("SELECT * FROM customers", u"all_customers", u"all_customers"),
            "SELECT * FROM `clients`");
  // The view read has only a star, so its columns are those of the table behind it: name is found
  // there and rendered under its target name full_name.
  EXPECT_EQ(Read("SELECT name FROM all_customers", u"v5", u"v5"),
            "SELECT `all_customers`.`full_name` FROM `all_customers`");
  // A name missing behind the star is refused just as it is for a table. Read then removes v6, so
  // v5 is the last entry again.
  EXPECT_EQ(Read("SELECT nope FROM all_customers", u"v6", u"v6"),
            "error: The column \"nope\" is not found in the tables that the view reads.");
  // The view read records the query's identity among its sources.
  CZelQueryInfo& v5 = *database_.Queries[database_.Queries.size() - 1];
  // With v6 gone, Queries holds v1, v2, v3, v4, all_customers and v5. The last of the six is v5
  // and the one before it is all_customers, whose identity must be recorded as the source. Another
  // Read placed in between would shift both positions.
  EXPECT_EQ(v5.SourceIDs.begin()->second, database_.Queries[database_.Queries.size() - 2]->GetID());

  // Duplicate names through a view's columns are given SQLite's names too.
  EXPECT_EQ(Read("SELECT * FROM v1 JOIN customers c ON c.id = v1.id", u"v7", u"v7"),
            "SELECT `people`.`id`,`people`.`who`,`people`.`town`,`c`.`id` AS `id:1`,"
            "`c`.`full_name`,`c`.`town` AS `city:1` FROM `people` JOIN `clients` AS `c` ON "
            "`c`.`id` = `people`.`id`");
}

// Looking up columns goes from a view to the views it reads, so two views that read each other
// could send the lookup round for ever. Reaching the end of this test is part of what it checks.
TEST_F(ViewReaderTest, ViewsThatReadEachOtherEnd) {
  // Neither view can be created reading the other at once, so the cycle is closed in a second
  // step: a first reads a table, then b reads a.
  ASSERT_EQ(Read("SELECT id FROM customers", u"a", u"a"), "SELECT `clients`.`id` FROM `clients`");
  ASSERT_EQ(Read("SELECT id FROM a", u"b", u"b"), "SELECT `a`.`id` FROM `a`");
  // "a" read again, now reading "b", which reads "a": a cycle that must end.
  CZelQueryInfo& a = *database_.Queries[0];
  std::string error;
  // Goes past Read, which would add a new view called a; here the existing object, the one that b
  // reads, has to be filled again.
  ASSERT_TRUE(ReadViewSql("SELECT id FROM b", a, database_, error)) << error;
  EXPECT_EQ(zel::ToUtf8(static_cast<CZelMySQLPHPQueryInfo&>(a).BuildQuerySQL()),
            "SELECT `b`.`id` FROM `b`");
  // Reading again replaces the earlier content. If the second reading were added to the first,
  // customers would still be among the sources and the select list would have two items.
  EXPECT_EQ(a.SourceIDs.size(), 1u);
  EXPECT_EQ(a.SelectItems.size(), 1u);
}

// SQLite's LIKE, lower() and upper() fold ASCII letters only: the subject's letters are lowered
// by a REPLACE per letter, the literal pattern's at conversion, under the binary collation.
std::string AsciiCased(const std::string& operand, bool lower) {
  std::string text = operand;
  // Wraps the text once per letter, from A on the inside to Z on the outside, 26 calls in all. The
  // reader must nest them in the same order, since the texts are compared character by character.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    char small = static_cast<char>(letter - 'A' + 'a');
    // With lower set, the first turn makes REPLACE(x,'A','a') and the second
    // REPLACE(REPLACE(x,'A','a'),'B','b'). Without it the two letters change places, which gives
    // upper().
    text = "REPLACE(" + text + ",'" + (lower ? letter : small) + "','" + (lower ? small : letter) +
           "')";
  }
  return text;
}

TEST_F(ViewReaderTest, LikeAndCaseChangeFoldAsciiLettersOnly) {
  const std::string note = AsciiCased("`orders`.`note`", true);
  // A backslash is an ordinary character in SQLite's LIKE but the default escape in MySQL's. The
  // single one in the pattern is therefore doubled for LIKE and doubled again for the string
  // literal, which makes four in the SQL text; the _ after them remains a wildcard. The A is
  // already folded to a, as the pattern is a literal.
  EXPECT_EQ(Read("SELECT id FROM orders WHERE note LIKE 'A\\_%'"),
            "SELECT `orders`.`id` FROM `orders` WHERE (" + note +
                " COLLATE utf8mb4_bin) LIKE 'a\\\\\\\\_%'");
  // With an ESCAPE of its own the pattern is passed on as it is: !% is a literal percent sign and
  // the last % a wildcard. The Ä is not lowered, because only ASCII letters are folded.
  EXPECT_EQ(Read("SELECT id FROM orders WHERE note NOT LIKE 'Ä!%%' ESCAPE '!'"),
            "SELECT `orders`.`id` FROM `orders` WHERE (" + note +
                " COLLATE utf8mb4_bin) NOT LIKE 'Ä!%%' ESCAPE '!'");
  // A pattern from a column is not known at conversion, so both steps happen in the query: the
  // inner REPLACE turns each backslash into two, then the letters are lowered. The COLLATE is
  // needed on the subject only.
  EXPECT_EQ(Read("SELECT id FROM customers WHERE name LIKE city"),
            "SELECT `clients`.`id` FROM `clients` WHERE (" +
                AsciiCased("`clients`.`full_name`", true) + " COLLATE utf8mb4_bin) LIKE " +
                AsciiCased("REPLACE(`clients`.`town`,'\\\\','\\\\\\\\')", true));
  // lower() of the integer id is rendered without a cast.
  EXPECT_EQ(Read("SELECT upper(name) AS u, lower(id) AS l FROM customers"),
            "SELECT " + AsciiCased("`clients`.`full_name`", false) + " AS `u`," +
                AsciiCased("`clients`.`id`", true) + " AS `l` FROM `clients`");
}

// A column that SQLite compares by another collation than BINARY is no text of the rules: it
// may be selected, not compared.
TEST_F(ViewReaderTest, ColumnsOfOtherCollationsAreNotCompared) {
  // The collation is registered for "City" while the views below write city, and it still takes
  // effect.
  CZelSourceCollations collations;
  collations.Set("customers", "City", "nocase");
  // Stands in for the fixture's Read, which passes no collations. The view is removed after
  // success as well, so every call starts from the same database, and the answer is just "read"
  // because the rendered text does not matter here.
  auto read = [&](const std::string& sql) {
    CZelMySQLPHPQueryInfo* view = AddView(u"v", u"v");
    std::string error;
    bool read = ReadViewSql(sql, *view, database_, error, &collations);
    database_.Queries.pop_back();
    return read ? std::string("read") : error;
  };
  EXPECT_EQ(read("SELECT city FROM customers"), "read");
  EXPECT_EQ(read("SELECT id FROM customers WHERE name = 'x'"), "read");
  // The column name passes the same test one line earlier, since no collation is set for it.
  // Comparing city by bytes would be wrong: under NOCASE 'X' equals 'x', under BINARY it does not.
  EXPECT_EQ(read("SELECT id FROM customers WHERE city = 'x'"),
            "A comparison of a value of mixed or unknown kind with a text cannot be converted "
            "(MySQL compares them otherwise than SQLite).");
  EXPECT_EQ(read("SELECT id FROM customers ORDER BY city"),
            "ORDER BY a value of mixed or unknown kind cannot be converted (MySQL orders the "
            "values by their type).");
}

// Every construct of the list names the conversion case that runs it on both engines.
TEST(ViewConstructsTest, EveryEntryHasItsCase) {
  // Without this an empty list would let the loop, and so the test, pass with nothing checked.
  ASSERT_FALSE(ViewConstructs().empty());
  for (const ZelViewConstructEntry& entry : ViewConstructs()) {
    // ZEL_CASES_DIR is a string that the build has to define. Only the existence of the case file
    // is checked here, not its content, so a new entry needs a file of the same name to go with
    // it.
    const std::string path = std::string(ZEL_CASES_DIR) + "/" + entry.case_name + ".case";
    EXPECT_TRUE(std::ifstream(path).good()) << entry.what << ": " << path;
  }
}

// Found by fuzzing: nesting deeper than SQLite's own limit overflowed the stack of the parser
// and of the reader, and raw bytes of the statement made a sentence that was not UTF-8 or was
// cut at a zero byte.
TEST_F(ViewReaderTest, RefusesWhatSQLiteCannotHoldInSentencesThatStayWhole) {
  // 3000 pairs of parentheses, three times the limit of 1000 levels.
  const std::string deep = "SELECT " + std::string(3000, '(') + "1" + std::string(3000, ')');
  // 20001 terms without any parentheses. Each + takes the sum so far as its left operand, so the
  // tree grows one level per term even though the text looks flat.
  const std::string chain = [] {
    std::string sql = "SELECT 1";
    for (int i = 0; i < 20000; ++i) sql += "+1";
    return sql;
  }();
  for (const std::string& sql : {deep, chain}) {
    std::string result = Read(sql);
    // Only the start of the sentence is compared, and the printed result is cut to 200 characters,
    // because the statements themselves are thousands of characters long.
    EXPECT_TRUE(result.starts_with("error: An expression nested deeper than 1000 levels"))
        << result.substr(0, 200);
  }
  // An array and not a pointer, so that sizeof gives the number of bytes. The byte 0xFF makes the
  // text invalid UTF-8, and 0x01 is a control character.
  static constexpr char kInvalid[] = "SELECT \xff\x01 FROM customers";
  std::string bad = Read(std::string(kInvalid, sizeof kInvalid - 1));
  // Whatever part of the statement the sentence quotes, the sentence itself has to be valid UTF-8.
  EXPECT_TRUE(zel::IsValidUtf8(bad)) << bad;
  // The escape \0 ends before the b, which is no octal digit, so the text holds a zero byte
  // between a and b.
  static constexpr char kZero[] = "SELECT a\0b FROM customers";
  // The length is given explicitly, less one for the terminating zero. Built from the pointer
  // alone, the string would end at the inner zero byte and the reader would see just "SELECT a".
  std::string zero = Read(std::string(kZero, sizeof kZero - 1));
  // The full stop is the last character of a refusal, so finding it shows that the sentence was
  // not cut off at the zero byte.
  EXPECT_TRUE(zero.ends_with(".")) << zero;
}

}  // namespace
