// The table set: CREATE TABLE, DROP TABLE and RENAME TABLE in the script, the database info
// kept in step, and the cursor.
#include "schema/mysql_table_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <tuple>

#include "model/database_info.h"
#include "shop_model.h"

namespace {

using zel::test::AddField;
using zel::test::AddForeignKey;
using zel::test::AddIndex;
using zel::test::ErrorOf;
using zel::test::MakeTable;
using zel::test::OtherKind;
using zel::test::ReadFile;
using zel::test::TempPath;
using zel::test::Wrapped;

// The whole shop script. Lines marked "C|" and parts in [[ ]] are there only with comments
// on; a name in {{ }} stands in backquotes only with the backquote flag on (all these names
// are plain identifiers); @PATH@ and @URL@ are the output file and the producer's address.
constexpr char kShopScript[] = R"php(<?php
C|// File name: @PATH@
C|// Created by Converter   @URL@
C|//---------------------------------------------------------
C|
C|// Increasing maximum execution time of the script.
set_time_limit(120);

$dbName = 'shop';[[// Database name.]]
$userName = 'ann';[[// User name.]]
$userPass = 'pw';[[// Password.]]
$hostName = 'localhost:3306';[[// Server name]]

C|// Connecting to MySQL server.
echo 'Connecting to MySQL server.';
$dbConnect = mysql_connect($hostName, $userName, $userPass);
if (!$dbConnect)  {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	exit;
}
if (!mysql_select_db($dbName, $dbConnect )) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	exit;
}

C|// Check if database exists - drop it.
if (mysql_select_db($dbName))
{
	echo htmlspecialchars('Database exists. Deleting.', ENT_QUOTES, 'UTF-8').'<BR>';
	if ( !mysql_query('DROP DATABASE IF EXISTS {{shop}};')) {
		echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
		mysql_close(); exit;
	}
}

C|// If database does not exists or was deleted - create it.
if (!mysql_select_db($dbName))
{
	echo htmlspecialchars('Creating database.', ENT_QUOTES, 'UTF-8').'<BR>';
	if ( !mysql_query('CREATE DATABASE {{shop}};')) {
		echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
		mysql_close(); exit;
	}
}

if ( !mysql_query('USE {{shop}};')) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}

if ( !($result = mysql_query('SHOW VARIABLES LIKE \'version\';')) ) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}

if ( !( $row = mysql_fetch_row( $result ) ) ) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}

$strVersion = $row[1];
mysql_free_result( $result );

sscanf( $strVersion, '%d.%d.%d', $nVersion1, $nVersion2, $nVersion3 );

if ( ($nVersion1 > 4) || 
   ( ($nVersion1 == 4) && ($nVersion2 > 1) ) ||
   ( ($nVersion1 == 4) && ($nVersion2 == 1) && ($nVersion3 >= 2) ) ||
   ( ($nVersion1 == 4) && ($nVersion2 == 0) && ($nVersion3 >= 18) ) )
	$strEngine = 'ENGINE';
else
	$strEngine = 'TYPE';

if ( ($nVersion1 > 4) || 
   ( ($nVersion1 == 4) && ($nVersion2 >= 1) ) )
	$bUseCharset = 1;
else
	$bUseCharset = 0;
C|// Table structure for table `customer`.
if ($bUseCharset)
	$strTableCharset = ' DEFAULT CHARSET=utf8';
else
	$strTableCharset = '';

$strTableEngine = ' ENGINE=InnoDB';

echo htmlspecialchars('Creating table `customer`.', ENT_QUOTES, 'UTF-8').'<BR>';
if ( !mysql_query('CREATE TABLE {{customer}} (
  {{code}} CHAR(4) NOT NULL,
  {{id}} INT(11) NOT NULL  AUTO_INCREMENT,
  {{name}} VARCHAR(40) NOT NULL DEFAULT \'Mary\\\'s\',
  {{email}} VARCHAR(80) NULL DEFAULT NULL,
  {{notes}} TEXT NULL,
  `unit price` DECIMAL(10,2) UNSIGNED NOT NULL DEFAULT 1.50,
  {{created}} TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  {{photo}} BLOB NULL,
  PRIMARY KEY (`id` ASC,`code` ASC),
  UNIQUE KEY `email_u` (`email`(20) DESC),
  FULLTEXT KEY `notes_ft` (`notes` ASC),
  KEY `name_k` (`name` ASC,`created` DESC)
)'.$strTableCharset.$strTableEngine.';')) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}
C|// Table structure for table `orders`.
if ($bUseCharset)
	$strTableCharset = ' DEFAULT CHARSET=latin1';
else
	$strTableCharset = '';

$strTableEngine = ' ENGINE=InnoDB';

echo htmlspecialchars('Creating table `orders`.', ENT_QUOTES, 'UTF-8').'<BR>';
if ( !mysql_query('CREATE TABLE {{orders}} (
  {{id}} INT NOT NULL  AUTO_INCREMENT,
  {{customer_id}} INT(11) NOT NULL,
  {{customer_code}} CHAR(4) NOT NULL,
  {{parent_id}} INT NULL DEFAULT NULL,
  {{status}} ENUM(\'new\',\'paid\') NOT NULL DEFAULT \'new\',
  {{placed}} DATETIME NULL DEFAULT \'2024-1-31 13:45:0\',
  {{paid}} BOOL NOT NULL DEFAULT 1,
  PRIMARY KEY (`id` ASC),
  KEY `customer_k` (`customer_id` ASC,`customer_code` ASC),
  KEY `parent_k` (`parent_id` ASC),
  CONSTRAINT `fk_customer` FOREIGN KEY (`customer_id`,`customer_code`) REFERENCES `customer` (`id`,`code`) ON DELETE CASCADE ON UPDATE RESTRICT,
  CONSTRAINT `fk_parent` FOREIGN KEY (`parent_id`) REFERENCES `orders` (`id`) ON DELETE SET NULL ON UPDATE SET DEFAULT,
  CONSTRAINT `fk_odd` FOREIGN KEY (`customer_id`) REFERENCES `customer` (`id`) ON DELETE NO ACTION ON UPDATE ,
  
)'.$strTableCharset.$strTableEngine.';')) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}
C|// Dumping data for table `customer`.
if ( !mysql_query('INSERT INTO `customer` (`code`,`id`,`name`,`email`,`notes`,`unit price`,`created`,`photo`) VALUES (\'C1\',1,\'O\\\'Brien \\"Bob\\"\\\\\\r\\n\',NULL,\'Grüße, 世界\',2.500000,\'2024-01-31 13:45:00\',0x001fff);')) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}
C|// Dumping data for table `orders`.
if ( !mysql_query('INSERT INTO `orders` (`id`,`customer_id`,`customer_code`,`parent_id`,`status`,`placed`,`paid`) VALUES (10,1,\'C1\',NULL,\'paid\',\'2024-1-31 13:45:0\',0),(11,1,\'C1\',10,\'new\',\'not a number\',1);')) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}
?>

)php";

// Builds the expected script for one pair of flags from the marked template. With comments on, the
// line $dbName = 'shop';[[// Database name.]] keeps its comment without the brackets; with
// comments off it ends at the semicolon. Likewise {{shop}} becomes `shop` or plain shop.
std::string Render(const std::string& templ, bool backquotes, bool comments,
                   const std::string& path) {
  std::string out;
  size_t start = 0;
  while (start < templ.size()) {
    size_t end = templ.find('\n', start);
    if (end == std::string::npos) end = templ.size();
    std::string line = templ.substr(start, end - start);
    // True only for a final line that has no newline. A template that ends in a newline keeps it,
    // because the last find still succeeds at the final character.
    const bool last = end == templ.size();
    // Must be advanced before the continue below, or a skipped comment line would be looked at
    // again without end.
    start = end + 1;
    // With the start position 0, rfind tests the beginning of the line alone, so "C|" further
    // along a line has no effect.
    if (line.rfind("C|", 0) == 0) {
      // Skips the newline together with the text, so a dropped comment leaves no blank line
      // behind.
      if (!comments) continue;
      line = line.substr(2);
    }
    // The lazy .*? stops at the nearest closing pair, so two marked parts on one line would be
    // handled separately.
    line = std::regex_replace(line, std::regex(R"(\[\[(.*?)\]\])"), comments ? "$1" : "");
    // Names that the template already has in plain backquotes pass through unchanged. Those are
    // the key names, the names inside key definitions and INSERT statements, and `unit price`,
    // which needs quoting for its blank.
    line = std::regex_replace(line, std::regex(R"(\{\{(.*?)\}\})"), backquotes ? "`$1`" : "$1");
    out += line;
    if (!last) out += '\n';
  }
  // The path and the address go in after the marker passes, so nothing in them can be taken for a
  // template marker.
  out = std::regex_replace(out, std::regex("@PATH@"), path);
  return std::regex_replace(out, std::regex("@URL@"), ZEL_PRODUCER_URL);
}

// The first element of the tuple is the backquote flag and the second the comment flag. The test
// body and the name generator both depend on this order.
class WholeScriptTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {
 protected:
  void SetUp() override {
    ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
    // This name appears in the "Created by" line of the commented header, so the template and this
    // call have to agree.
    zel::SetAppName(u"Converter");
  }
  // The name is set through a free function and outlasts the fixture object, so it is cleared for
  // the tests that run afterwards.
  void TearDown() override { zel::SetAppName(u""); }
};

TEST_P(WholeScriptTest, ShopIsWrittenByteForByte) {
  const auto [backquotes, comments] = GetParam();
  const std::string path = TempPath(".php");
  {
    // The inner scope destroys the connection before the file is read, so that nothing is still
    // open or waiting to be written when the comparison is made.
    CZelMySQLPHPDatabaseConnection connection;
    connection.Create(zel::FromUtf8(path), u"shop", u"localhost", 3306, u"ann", u"pw", 0,
                      backquotes ? 1 : 0, comments ? 1 : 0, 1);
    zel::test::WriteShop(connection);
  }
  EXPECT_EQ(ReadFile(path), Render(kShopScript, backquotes, comments, path));
}

// Two Bool generators give four runs, one for each pair of flags.
INSTANTIATE_TEST_SUITE_P(IdentifierFormsAndComments, WholeScriptTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           // Turns the flags into a readable suffix: (true, false) becomes
                           // backquotes_no_comments. The test framework accepts letters, digits
                           // and underscores here, which is why the parts are joined with an
                           // underscore.
                           return std::string(std::get<0>(info.param) ? "backquotes"
                                                                      : "bare_names") +
                                  (std::get<1>(info.param) ? "_comments" : "_no_comments");
                         });

// A table set opened on a connection that appends to an empty script.
class TableSetTest : public zel::test::ScriptFixture {
 protected:
  // The script has to be open before the table set is attached to its connection. The defaults
  // give backquoted names and no comment lines, which is the form that Create below builds.
  void Open(int backquotes = 1, int comments = 0) {
    ScriptFixture::Open(backquotes, comments);
    tables_.Create(&connection_);
  }
  // Dereferences the description without a check, so Open must have run first.
  CZelDatabaseInfo& Database() { return *tables_.GetDatabaseInfo(); }
  // Adds a table with one INT field a.
  void AddSimple(const ZelString& name, int reload = 0) {
    // The table is destroyed when this helper returns. What the tests find in Database()
    // afterwards is therefore the set's own copy.
    auto table = MakeTable(name);
    AddField(*table, u"a", u"int", 0);
    ASSERT_EQ(tables_.AddTableEx(table.get(), reload), 1);
  }
  // Builds the expected script part for a table that keeps the character set and table type given
  // by MakeTable. The caller passes the SQL from CREATE TABLE up to the closing bracket; the name
  // is needed separately for the echo line.
  std::string Create(const std::string& name, const std::string& body) {
    return "if ($bUseCharset)\n\t$strTableCharset = ' DEFAULT CHARSET=latin1';\nelse\n"
           "\t$strTableCharset = '';\n\n$strTableEngine = ' ENGINE=InnoDB';\n\n"
           "echo htmlspecialchars('Creating table `" +
           name +
           "`.', ENT_QUOTES, 'UTF-8').'<BR>';\n"
           "if ( !mysql_query('" +
           body +
           "'.$strTableCharset.$strTableEngine.';')) {\n"
           "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
           "\tmysql_close(); exit;\n}\n";
  }

  CZelMySQLPHPTableSet tables_;
};

TEST_F(TableSetTest, FieldLinesOfTheDefaultCases) {
  Open();
  auto table = MakeTable(u"t");
  // With type and character set both empty, the script assigns neither variable outright. It
  // writes isset lines instead, which leave a value set for an earlier table alone and define an
  // empty string otherwise, so the concatenation after the closing bracket finds both variables
  // defined.
  table->SetTableType(u"");
  table->SetCharSet(u"");
  AddField(*table, u"a", u"int", 0);
  // A nullable column without a default of its own gets DEFAULT NULL, while the two NOT NULL
  // columns around it get no default part. The last column line carries no comma because no key
  // follows.
  AddField(*table, u"b", u"varchar(20)", 1);
  AddField(*table, u"c", u"varchar(20)", 0);  // NOT NULL with a NULL default: no default part
  tables_.AddTableEx(table.get(), 0);
  EXPECT_EQ(Body(),
            "if (!isset($strTableCharset)) $strTableCharset = '';\n"
            "if (!isset($strTableEngine)) $strTableEngine = '';\n"
            "echo htmlspecialchars('Creating table `t`.', ENT_QUOTES, 'UTF-8').'<BR>';\n"
            "if ( !mysql_query('CREATE TABLE `t` (\n"
            "  `a` INT NOT NULL,\n"
            "  `b` VARCHAR(20) NULL DEFAULT NULL,\n"
            "  `c` VARCHAR(20) NOT NULL\n"
            ")'.$strTableCharset.$strTableEngine.';')) {\n"
            "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
            "\tmysql_close(); exit;\n"
            "}\n");
}

TEST_F(TableSetTest, NameStaysInItsCommentLineAndItsEchoString) {
  Open(1, 1);
  // The name combines what could break out of either place. A line break ends a PHP // comment,
  // and so does ?>, which also leaves PHP mode. In the comment line CR and LF therefore become a
  // blank each and ?> becomes "? >". Inside a single-quoted string those characters are harmless
  // and stay as they are, and only the quote needs its backslash.
  auto table = MakeTable(u"it's\r\n?>x");
  table->SetTableType(u"");
  table->SetCharSet(u"");
  AddField(*table, u"a", u"int", 0);
  tables_.AddTableEx(table.get(), 0);
  EXPECT_EQ(Body(),
            "// Table structure for table `it's  ? >x`.\n"
            "if (!isset($strTableCharset)) $strTableCharset = '';\n"
            "if (!isset($strTableEngine)) $strTableEngine = '';\n"
            "echo htmlspecialchars('Creating table `it\\'s\r\n?>x`.', ENT_QUOTES, "
            "'UTF-8').'<BR>';\n"
            "if ( !mysql_query('CREATE TABLE `it\\'s\r\n?>x` (\n  `a` INT NOT NULL\n)'"
            ".$strTableCharset.$strTableEngine.';')) {\n"
            "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
            "\tmysql_close(); exit;\n"
            "}\n");
}

TEST_F(TableSetTest, UnselectedChildrenAreLeftOutOfTheStatementAndTheCopy) {
  Open();
  auto table = MakeTable(u"t");
  AddField(*table, u"a", u"int", 0);
  AddField(*table, u"b", u"int", 1)->SetSelected(0);
  AddIndex(*table, u"a_k", 0, 0, 0, {{u"a"}});
  AddIndex(*table, u"b_k", 0, 0, 0, {{u"b"}})->SetSelected(0);
  // The key refers back to its own table, so no second table is needed. Being unselected, it must
  // be missing from both the statement and the copy.
  AddForeignKey(*table, u"fk", *table, {{u"a", u"a"}}, faNoAction, faNoAction)->SetSelected(0);
  tables_.AddTableEx(table.get(), 0);
  EXPECT_EQ(Body(), Create("t",
                           "CREATE TABLE `t` (\n  `a` INT NOT NULL,\n"
                           "  KEY `a_k` (`a` ASC)\n)"));

  ASSERT_EQ(Database().Tables.size(), 1u);
  CZelTableInfo* copy = Database().Tables[0].get();
  EXPECT_NE(copy, table.get());
  // The ID is carried over because other objects refer to a table by it: a foreign key stores the
  // ID of the table it references.
  EXPECT_EQ(copy->GetID(), table->GetID());
  // The back pointers of the copy and its children must lead to the set's own objects. Pointers
  // into the caller's table would dangle once the caller destroys it.
  EXPECT_EQ(copy->GetDatabaseInfo(), &Database());
  // Only the selected field was copied, so the description matches the table that the script
  // creates.
  ASSERT_EQ(copy->Fields.size(), 1u);
  EXPECT_EQ(copy->Fields[0]->GetTableInfo(), copy);
  ASSERT_EQ(copy->Indexes.size(), 1u);
  EXPECT_EQ(copy->Indexes[0]->GetTableInfo(), copy);
  EXPECT_TRUE(copy->ForeignKeys.empty());
  EXPECT_EQ(table->Fields.size(), 2u);  // the caller's info is unchanged
}

TEST_F(TableSetTest, TableWithOnlyUnselectedFieldsHasAnEmptyBody) {
  Open();
  auto table = MakeTable(u"t");
  // The check for missing fields goes by the list, selected or not. This table has one entry and
  // is written, whereas a table with an empty list is refused with kErrNoFields.
  AddField(*table, u"a", u"int", 0)->SetSelected(0);
  tables_.AddTableEx(table.get(), 0);
  EXPECT_EQ(Body(), Create("t", "CREATE TABLE `t` (\n)"));
}

TEST_F(TableSetTest, CopyLetsLaterForeignKeysFindTheTable) {
  Open();
  auto parent = MakeTable(u"parent");
  AddField(*parent, u"id", u"int", 0);
  // The parent goes in first, because the child's key names it by ID and the set has to find the
  // name `parent` for the REFERENCES part.
  tables_.AddTableEx(parent.get(), 0);
  auto child = MakeTable(u"child");
  AddField(*child, u"pid", u"int", 0);
  AddForeignKey(*child, u"fk", *parent, {{u"pid", u"id"}}, faCascade, faNoAction);
  tables_.AddTableEx(child.get(), 0);
  const std::string body = Body();
  // Searches for the constraint line alone, since the rest of the statement is compared in other
  // tests. The closing bracket in the pattern also shows that the last line has no comma after it.
  // On failure the whole script is printed.
  EXPECT_NE(body.find("  CONSTRAINT `fk` FOREIGN KEY (`pid`) REFERENCES `parent` (`id`) "
                      "ON DELETE CASCADE ON UPDATE NO ACTION\n)"),
            std::string::npos)
      << body;
}

TEST_F(TableSetTest, RefusalsComeBeforeAnythingIsWritten) {
  Open(1, 1);  // comments on: not even the comment line may be written
  auto empty = MakeTable(u"empty");
  OtherKind<CZelMySQLPHPTableInfo> other;
  other.SetName(u"other");
  // The field makes sure that this table is refused for its kind and not for having no fields. The
  // tables below get one for the same reason.
  AddField(other, u"a", u"int", 0);
  auto bad_key = MakeTable(u"bad_key");
  AddField(*bad_key, u"a", u"int", 0);
  auto key = std::make_unique<OtherKind<CZelMySQLPHPForeignKeyInfo>>();
  key->SetName(u"fk");
  key->SetTableInfo(bad_key.get());
  bad_key->ForeignKeys.push_back(std::move(key));
  auto bad_index = MakeTable(u"bad_index");
  AddField(*bad_index, u"a", u"int", 0);
  // The first column exists and the second does not. The index must be checked to its end before
  // the first line goes out.
  AddIndex(*bad_index, u"k", 0, 0, 0, {{u"a"}, {u"gone"}});
  auto null_child = MakeTable(u"null_child");
  AddField(*null_child, u"a", u"int", 0);
  // A null entry in a child list has to be reported as an error, not dereferenced.
  null_child->Indexes.push_back(nullptr);

  EXPECT_EQ(ErrorOf([&] { tables_.AddTableEx(nullptr, 0); }), kErrMemory);
  EXPECT_EQ(ErrorOf([&] { tables_.AddTableEx(empty.get(), 0); }), kErrNoFields);
  EXPECT_EQ(ErrorOf([&] { tables_.AddTableEx(&other, 0); }), kErrWrongDatabaseType);
  EXPECT_EQ(ErrorOf([&] { tables_.AddTableEx(bad_key.get(), 0); }), kErrWrongDatabaseType);
  EXPECT_EQ(ErrorOf([&] { tables_.AddTableEx(bad_index.get(), 0); }), kErrMemory);
  EXPECT_EQ(ErrorOf([&] { tables_.AddTableEx(null_child.get(), 0); }), kErrMemory);
  // Adding a table by two plain strings is not supported in this driver; tables come in through
  // AddTableEx with a full description.
  EXPECT_EQ(ErrorOf([&] { tables_.AddTable(u"a", u"b", 0); }), kErrUnsupported);
  EXPECT_EQ(ErrorOf([&] { tables_.RemoveTable(u"", 0); }), kErrDeleteTableNoName);
  EXPECT_EQ(ErrorOf([&] { tables_.RemoveTable(0); }), kErrDeleteTableNoName);  // no current
  EXPECT_EQ(ErrorOf([&] { tables_.RenameTable(u"", u"b", 0); }), kErrRenameTableNoName);
  EXPECT_EQ(ErrorOf([&] { tables_.RenameTable(u"a", u"", 0); }), kErrRenameTableNoName);
  // Both names are filled in here, so the call gets past the name checks and fails because the
  // description has no table a.
  EXPECT_EQ(ErrorOf([&] { tables_.RenameTable(u"a", u"b", 0); }), kErrRenameTableNotFound);
  EXPECT_TRUE(Database().Tables.empty());
  // An empty body after all these calls shows that every check ran ahead of the first output, the
  // comment line included.
  EXPECT_EQ(Body(), "");

  // This set was never attached to a connection. The table itself is valid, so the error can come
  // only from the missing connection.
  CZelMySQLPHPTableSet unopened;
  auto simple = MakeTable(u"s");
  AddField(*simple, u"a", u"int", 0);
  EXPECT_EQ(ErrorOf([&] { unopened.AddTableEx(simple.get(), 0); }), kErrMemory);
}

TEST_F(TableSetTest, RemoveTableDropsAndForgets) {
  Open(0);
  AddSimple(u"a");
  AddSimple(u"b");
  // AfterMark returns what is written from here on, which keeps the two CREATE TABLE statements
  // out of the comparison.
  Mark();
  // Dropping a table that the description does not know is no error: the statement has IF EXISTS,
  // is written all the same, and the list stays as it is. Renaming an unknown table is refused
  // instead.
  EXPECT_EQ(tables_.RemoveTable(u"unknown", 0), 1);
  EXPECT_EQ(Database().Tables.size(), 2u);
  EXPECT_EQ(tables_.RemoveTable(u"A", 0), 1);  // letter case counts
  EXPECT_EQ(Database().Tables.size(), 2u);
  ASSERT_EQ(tables_.MoveTo(u"a"), 1);
  // The overload without a name drops the table under the cursor, which is why MoveTo is asserted
  // first.
  EXPECT_EQ(tables_.RemoveTable(0), 1);  // the current table
  ASSERT_EQ(Database().Tables.size(), 1u);
  EXPECT_EQ(Database().Tables[0]->GetName(), u"b");
  EXPECT_EQ(tables_.GetTableName(), u"");  // the cursor does not keep a dropped table
  // With the cursor on no table, MoveNext starts at the front of the list, where b now stands.
  EXPECT_EQ(tables_.MoveNext(), 1);
  EXPECT_EQ(tables_.GetTableName(), u"b");
  // The flag is 0, so the other names are bare. The word select could not stand unquoted in SQL
  // and gets backquotes in spite of the flag.
  EXPECT_EQ(tables_.RemoveTable(u"select", 0), 1);  // a reserved word is backquoted anyway
  EXPECT_EQ(AfterMark(),
            Wrapped("DROP TABLE IF EXISTS unknown;") + Wrapped("DROP TABLE IF EXISTS A;") +
                Wrapped("DROP TABLE IF EXISTS a;") + Wrapped("DROP TABLE IF EXISTS `select`;"));
}

TEST_F(TableSetTest, RenameTable) {
  Open();
  AddSimple(u"a");
  AddSimple(u"b");
  Mark();
  // Counts as success and writes nothing: the expected text below starts with the rename to c.
  EXPECT_EQ(tables_.RenameTable(u"a", u"a", 0), 1);  // equal names: nothing
  EXPECT_EQ(tables_.RenameTable(u"a", u"c", 0), 1);
  // The entry is renamed in place and keeps its position in the list.
  EXPECT_EQ(Database().Tables[0]->GetName(), u"c");
  ASSERT_EQ(tables_.MoveTo(u"b"), 1);
  // The overload with one name renames the table under the cursor. The description stores d`e as
  // given, while the statement has the backquote doubled.
  EXPECT_EQ(tables_.RenameTable(u"d`e", 1), 1);
  EXPECT_EQ(Database().Tables[1]->GetName(), u"d`e");
  EXPECT_EQ(tables_.GetTableName(), u"c");  // the reload put the cursor on the first table
  EXPECT_EQ(AfterMark(),
            Wrapped("RENAME TABLE `a` TO `c`;") + Wrapped("RENAME TABLE `b` TO `d``e`;"));
}

TEST_F(TableSetTest, CursorWalksTheDatabaseTables) {
  Open();
  // An empty database is no error for the cursor: the moves return 0, the end flag is 1 and the
  // name is empty.
  EXPECT_EQ(tables_.MoveFirst(), 0);
  EXPECT_EQ(tables_.GetEOF(), 1);
  EXPECT_EQ(tables_.GetTableName(), u"");
  EXPECT_EQ(tables_.MovePrev(), 0);

  AddSimple(u"a");
  AddSimple(u"b");
  AddSimple(u"c", 1);  // the reload stands on the first table
  EXPECT_EQ(tables_.GetTableName(), u"a");
  // A failed step back leaves the cursor where it was. A failed step forward, further down, does
  // move it: from c it goes past the end, the end flag becomes 1 and the name is empty.
  EXPECT_EQ(tables_.MovePrev(), 0);  // the first table has none before it
  EXPECT_EQ(tables_.GetTableName(), u"a");
  EXPECT_EQ(tables_.MoveNext(), 1);
  EXPECT_EQ(tables_.MoveNext(), 1);
  EXPECT_EQ(tables_.GetTableName(), u"c");
  EXPECT_EQ(tables_.GetEOF(), 0);  // still on the last table
  EXPECT_EQ(tables_.MovePrev(), 1);
  EXPECT_EQ(tables_.GetTableName(), u"b");
  EXPECT_EQ(tables_.MoveNext(), 1);
  EXPECT_EQ(tables_.GetTableName(), u"c");
  EXPECT_EQ(tables_.MoveNext(), 0);
  EXPECT_EQ(tables_.GetEOF(), 1);
  EXPECT_EQ(tables_.GetTableName(), u"");

  // Works from past the end too, because the search does not depend on where the cursor stood.
  EXPECT_EQ(tables_.MoveTo(u"b"), 1);
  EXPECT_EQ(tables_.GetTableName(), u"b");
  EXPECT_EQ(tables_.MoveTo(u"B"), 0);  // letter case counts; back on the first table
  EXPECT_EQ(tables_.GetTableName(), u"a");

  // The copy shares the connection and takes over the cursor position, so it stands on a without a
  // move of its own.
  CZelMySQLPHPTableSet copy(tables_);
  EXPECT_EQ(copy.GetDatabaseConnection(), &connection_);
  EXPECT_EQ(copy.GetTableName(), u"a");
  // This function hands a name with a blank back unchanged. The quoting is left to the statements.
  EXPECT_EQ(copy.AdjustTableName(u"x y"), u"x y");
}

TEST_F(TableSetTest, AFailedWriteLeavesNoCopyBehind) {
  Open();
  connection_.CloseFile();  // every write now fails with an invalid handle
  auto table = MakeTable(u"t");
  AddField(*table, u"a", u"int", 0);
  // Declared outside the try block so that the code can be checked afterwards. If nothing is
  // thrown, it keeps its default state and the comparison with 6 is what reports it.
  CZelMySQLPHPException error;
  try {
    tables_.AddTableEx(table.get(), 0);
  } catch (const CZelMySQLPHPException& e) {
    error = e;
  }
  EXPECT_EQ(error.GetErrCode(), 6);
  // A table whose CREATE TABLE never reached the script must not be listed, or later foreign keys
  // could refer to a table that the script does not create.
  EXPECT_TRUE(Database().Tables.empty());
}

}  // namespace
