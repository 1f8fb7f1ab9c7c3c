/*
 * Checks how SQLite triggers become MySQL CREATE TRIGGER statements, or are left out with a
 * warning that gives the reason. The tests build a database through ConvertedTarget, take its
 * triggers from ReadSourceTriggers and hand them to ReadTargetTriggers, which adds the statements
 * to the target and the warnings to a list. The parameterised cases look at one trigger at a time;
 * the single tests look at what shows only among several triggers, with foreign keys, or with
 * tables that are not written. Warnings are compared word for word, so a new wording in the reader
 * has to be repeated here.
 */
#include "host/views/trigger_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/source/source_rules.h"
#include "views/converted_target.h"

namespace {

// The tables every case's trigger is made over.
const char* const kSchema =
    "CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT, total INTEGER);"
    "CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER, amount INTEGER);"
    "CREATE TABLE log (id INTEGER PRIMARY KEY, msg TEXT, at TEXT);"
    "CREATE TABLE tag (id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE);"
    "CREATE VIEW big AS SELECT * FROM child WHERE amount > 10;";

// Holds its own UTF-8 copies, because the converted target they come from ends with the call of
// ReadTriggers.
struct TargetTriggers {
  std::vector<std::string> statements;
  std::vector<std::string> warnings;
};

// Appends the triggers to kSchema, so a case may name the tables parent, child, log and tag and
// the view big without making them. The default floor plans for MySQL 5.7.9 and MariaDB 10.2.2, as
// the warning in the test of the single trigger per event spells out.
TargetTriggers ReadTriggers(const std::string& triggers,
                            const ZelServerFloor& floor = ZelServerFloor{}) {
  zeltest::ConvertedTarget converted(std::string(kSchema) + triggers);
  TargetTriggers result;
  // The results come back by two ways: the statements in the triggers of the target passed in, the
  // warnings in the last argument.
  ReadTargetTriggers(converted.Target(), converted.Plan(), ReadSourceTriggers(converted.Source()),
                     floor, result.warnings);
  for (const ZelAfterRowsStatement& statement : converted.Target().triggers) {
    result.statements.push_back(zel::ToUtf8(statement.sql));
  }
  return result;
}

// The name also becomes part of the GoogleTest test name, so it must consist of letters and digits
// and be unique within its instantiation.
struct TriggerCase {
  const char* name;
  const char* sql;
  // The CREATE TRIGGER statement written, or the warning of the trigger left out.
  const char* expected;
};
// GoogleTest finds this by the argument's type, so it has to stay in the namespace of TriggerCase;
// failures then show the case's name instead of its raw bytes.
void PrintTo(const TriggerCase& c, std::ostream* out) { *out << c.name; }

class TriggerCaseTest : public testing::TestWithParam<TriggerCase> {};

// Serves both instantiations below, the triggers written and those left out, since either outcome
// is a single text.
TEST_P(TriggerCaseTest, WritesTheTriggerOrNamesItInAWarning) {
  TargetTriggers triggers = ReadTriggers(GetParam().sql);
  std::vector<std::string> got = triggers.statements;
  // Statements and warnings go into one list that must hold exactly one entry. A trigger that is
  // written and warned of as well, or that vanishes without a word, fails here.
  got.insert(got.end(), triggers.warnings.begin(), triggers.warnings.end());
  EXPECT_EQ(got, std::vector<std::string>{GetParam().expected}) << GetParam().sql;
}

// A trigger without a time is BEFORE in SQLite, so stamp gets that word. RAISE(ABORT) becomes
// SIGNAL, with the WHERE or the CASE around it turned into IF and ELSEIF. An INSERT without a
// column list gets all columns spelled out. OLD.rowid becomes OLD.id, because an INTEGER PRIMARY
// KEY is the rowid in SQLite. "nothing" in double quotes matches no column and so is a string. The
// last case reads a NOCASE column but only tests it for NULL and copies it, which no collation
// affects.
INSTANTIATE_TEST_SUITE_P(
    Carried, TriggerCaseTest,
    testing::Values(
        TriggerCase{"UpdateOfAnotherTable",
                    "CREATE TRIGGER last AFTER INSERT ON child BEGIN UPDATE parent SET total = "
                    "NEW.amount, name = NULL WHERE id = NEW.parent_id AND total IS NOT NULL; END;",
                    "CREATE TRIGGER `last` AFTER INSERT ON `child` FOR EACH ROW BEGIN UPDATE "
                    "`parent` SET `total` = `NEW`.`amount`,`name` = NULL WHERE `parent`.`id` = "
                    "`NEW`.`parent_id` AND `parent`.`total` IS NOT NULL; END"},
        TriggerCase{"WhenClauseAndInsert",
                    "CREATE TRIGGER note BEFORE DELETE ON child FOR EACH ROW WHEN OLD.amount > 10 "
                    "BEGIN INSERT INTO log (msg) VALUES ('big ' || OLD.amount); END;",
                    "CREATE TRIGGER `note` BEFORE DELETE ON `child` FOR EACH ROW BEGIN IF "
                    "`OLD`.`amount` > 10 THEN INSERT INTO `log` (`msg`) VALUES "
                    "(CONCAT('big ',`OLD`.`amount`)); END IF; END"},
        TriggerCase{"InsertOfEveryColumnAndTwoStatements",
                    "CREATE TRIGGER stamp UPDATE ON parent BEGIN INSERT INTO log VALUES (NULL, "
                    "OLD.name, CURRENT_TIMESTAMP); DELETE FROM child WHERE parent_id = OLD.id "
                    "AND NEW.total IS NULL; END;",
                    "CREATE TRIGGER `stamp` BEFORE UPDATE ON `parent` FOR EACH ROW BEGIN INSERT "
                    "INTO `log` (`id`,`msg`,`at`) VALUES (NULL,`OLD`.`name`,UTC_TIMESTAMP()); "
                    "DELETE FROM `child` WHERE `child`.`parent_id` = `OLD`.`id` AND "
                    "`NEW`.`total` IS NULL; END"},
        TriggerCase{"RaiseWithWhere",
                    "CREATE TRIGGER guard BEFORE INSERT ON child BEGIN SELECT RAISE(ABORT, 'no "
                    "parent') WHERE NEW.parent_id IS NULL; END;",
                    "CREATE TRIGGER `guard` BEFORE INSERT ON `child` FOR EACH ROW BEGIN IF "
                    "`NEW`.`parent_id` IS NULL THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                    "'no parent'; END IF; END"},
        TriggerCase{"RaiseInCase",
                    "CREATE TRIGGER guard BEFORE UPDATE ON child BEGIN SELECT CASE WHEN "
                    "NEW.amount < 0 THEN RAISE(ABORT, 'negative') WHEN NEW.amount > OLD.amount "
                    "THEN RAISE(ABORT, 'it''s more') END; END;",
                    "CREATE TRIGGER `guard` BEFORE UPDATE ON `child` FOR EACH ROW BEGIN IF "
                    "`NEW`.`amount` < 0 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                    "'negative'; ELSEIF `NEW`.`amount` > `OLD`.`amount` THEN SIGNAL SQLSTATE "
                    "'45000' SET MESSAGE_TEXT = 'it\\'s more'; END IF; END"},
        TriggerCase{"RowidAndQuotedString",
                    "CREATE TRIGGER t AFTER DELETE ON parent BEGIN UPDATE child SET amount = 0 "
                    "WHERE parent_id = OLD.rowid AND \"nothing\" IS NOT NULL; END;",
                    "CREATE TRIGGER `t` AFTER DELETE ON `parent` FOR EACH ROW BEGIN UPDATE "
                    "`child` SET `amount` = 0 WHERE `child`.`parent_id` = `OLD`.`id` AND "
                    "'nothing' IS NOT NULL; END"},
        TriggerCase{"NocaseColumnNotCompared",
                    "CREATE TRIGGER t AFTER INSERT ON tag WHEN NEW.name IS NOT NULL BEGIN INSERT "
                    "INTO log (msg) VALUES (NEW.name); END;",
                    "CREATE TRIGGER `t` AFTER INSERT ON `tag` FOR EACH ROW BEGIN IF `NEW`.`name` "
                    "IS NOT NULL THEN INSERT INTO `log` (`msg`) VALUES (`NEW`.`name`); END IF; "
                    "END"}),
    [](const testing::TestParamInfo<TriggerCase>& info) { return std::string(info.param.name); });

// Each case would fail on MySQL or act otherwise there. Of the RAISE forms only ABORT is carried,
// since it undoes just the statement, as an error in a MySQL trigger does. For the assignment that
// reads an earlier one, take a parent row with total 7: SET total = 0, name = total gives the name
// 7 in SQLite, which reads the old row, and 0 in MySQL, which assigns from left to right. A bare
// amount is refused because the trigger's own row can be reached only through NEW or OLD.
INSTANTIATE_TEST_SUITE_P(
    LeftOut, TriggerCaseTest,
    testing::Values(
        TriggerCase{"InsteadOfOnAView",
                    "CREATE TRIGGER v INSTEAD OF INSERT ON big BEGIN INSERT INTO child (amount) "
                    "VALUES (NEW.amount); END;",
                    "The trigger \"v\" of the view \"big\" is left out: An INSTEAD OF trigger, "
                    "which acts for a view, cannot be converted: MySQL has no triggers on views."},
        TriggerCase{"UpdateOfColumns",
                    "CREATE TRIGGER t AFTER UPDATE OF amount ON child BEGIN DELETE FROM log; END;",
                    "The trigger \"t\" of the table \"child\" is left out: A trigger for UPDATE OF "
                    "some columns cannot be converted: MySQL's triggers fire for every UPDATE of "
                    "a row."},
        TriggerCase{"RaiseIgnore",
                    "CREATE TRIGGER t BEFORE INSERT ON child BEGIN SELECT RAISE(IGNORE); END;",
                    "The trigger \"t\" of the table \"child\" is left out: RAISE(IGNORE) cannot be "
                    "converted: MySQL cannot end a trigger's statement without an error."},
        TriggerCase{"RaiseFail",
                    "CREATE TRIGGER t BEFORE INSERT ON child BEGIN SELECT RAISE(FAIL, 'x'); END;",
                    "The trigger \"t\" of the table \"child\" is left out: RAISE(FAIL) cannot be "
                    "converted: SQLite keeps what the statement changed before it, MySQL undoes "
                    "it."},
        TriggerCase{"RaiseRollback",
                    "CREATE TRIGGER t BEFORE INSERT ON child BEGIN SELECT RAISE(ROLLBACK, 'x'); "
                    "END;",
                    "The trigger \"t\" of the table \"child\" is left out: RAISE(ROLLBACK) cannot "
                    "be converted: SQLite undoes the whole transaction, MySQL only the statement."},
        TriggerCase{"OwnTable",
                    "CREATE TRIGGER t AFTER INSERT ON child BEGIN UPDATE child SET amount = 1 "
                    "WHERE id = NEW.id; END;",
                    "The trigger \"t\" of the table \"child\" is left out: It changes its own "
                    "table, which MySQL does not allow in a trigger."},
        TriggerCase{"SubQuery",
                    "CREATE TRIGGER t BEFORE INSERT ON child BEGIN SELECT RAISE(ABORT, 'x') WHERE "
                    "(SELECT id FROM parent WHERE id = NEW.parent_id) IS NULL; END;",
                    "The trigger \"t\" of the table \"child\" is left out: A sub-query cannot be "
                    "converted."},
        TriggerCase{"AssignmentReadsAnEarlierOne",
                    "CREATE TRIGGER t AFTER INSERT ON child BEGIN UPDATE parent SET total = 0, "
                    "name = total WHERE id = NEW.parent_id; END;",
                    "The trigger \"t\" of the table \"child\" is left out: The UPDATE reads the "
                    "column \"total\" after setting it, which MySQL reads as the new value and "
                    "SQLite as the old."},
        TriggerCase{"OldInAnInsertTrigger",
                    "CREATE TRIGGER t AFTER INSERT ON child BEGIN INSERT INTO log (msg) VALUES "
                    "(OLD.amount); END;",
                    "The trigger \"t\" of the table \"child\" is left out: OLD has no row in a "
                    "trigger for INSERT."},
        TriggerCase{"OtherSelect",
                    "CREATE TRIGGER t AFTER INSERT ON child BEGIN SELECT NEW.amount; END;",
                    "The trigger \"t\" of the table \"child\" is left out: A SELECT statement "
                    "other than one of RAISE cannot be converted."},
        TriggerCase{"InsertOrReplace",
                    "CREATE TRIGGER t AFTER INSERT ON child BEGIN INSERT OR REPLACE INTO log "
                    "(msg) VALUES ('x'); END;",
                    "The trigger \"t\" of the table \"child\" is left out: INSERT OR REPLACE "
                    "cannot be converted."},
        TriggerCase{"FunctionWithoutCounterpart",
                    "CREATE TRIGGER t AFTER INSERT ON child BEGIN INSERT INTO log (msg) VALUES "
                    "(printf('%d', NEW.amount)); END;",
                    "The trigger \"t\" of the table \"child\" is left out: The function printf() "
                    "cannot be converted."},
        TriggerCase{"NewKeyBeforeInsert",
                    "CREATE TRIGGER t BEFORE INSERT ON child BEGIN INSERT INTO log (msg) VALUES "
                    "(NEW.rowid); END;",
                    "The trigger \"t\" of the table \"child\" is left out: A BEFORE INSERT "
                    "trigger that reads the new key \"id\" cannot be converted: where the row "
                    "gives none, SQLite reads -1 and MySQL 0."},
        TriggerCase{"UnknownBareColumn",
                    "CREATE TRIGGER t AFTER INSERT ON child BEGIN INSERT INTO log (msg) VALUES "
                    "(amount); END;",
                    "The trigger \"t\" of the table \"child\" is left out: The column \"amount\" "
                    "is not found (the trigger's row is NEW or OLD)."},
        // NEW, OLD and the changed table's columns compare as their columns do in SQLite.
        TriggerCase{"WhenOverANocaseColumn",
                    "CREATE TRIGGER t AFTER INSERT ON tag WHEN NEW.name = 'a' BEGIN DELETE FROM "
                    "log; END;",
                    "The trigger \"t\" of the table \"tag\" is left out: A comparison of a value "
                    "of mixed or unknown kind with a text cannot be converted (MySQL compares "
                    "them otherwise than SQLite)."},
        TriggerCase{"WhereOverANocaseColumnOfTheChangedTable",
                    "CREATE TRIGGER t AFTER DELETE ON log BEGIN DELETE FROM tag WHERE name = "
                    "OLD.msg; END;",
                    "The trigger \"t\" of the table \"log\" is left out: A comparison of a value "
                    "of mixed or unknown kind with a text cannot be converted (MySQL compares "
                    "them otherwise than SQLite)."}),
    [](const testing::TestParamInfo<TriggerCase>& info) { return std::string(info.param.name); });

// Trigger a, on child, inserts into log; that sets off b, which inserts into child, the table the
// first statement is still using. Started from log, the circle closes in the same way, so both are
// left out. Trigger c stays: it fires on DELETE from log, which neither of the others does, and
// the table it changes, parent, has no trigger.
TEST(ReadTargetTriggers, LeavesOutTriggersThatSetEachOtherOff) {
  TargetTriggers triggers = ReadTriggers(
      "CREATE TRIGGER a AFTER INSERT ON child BEGIN INSERT INTO log (msg) VALUES ('a'); END;"
      "CREATE TRIGGER b AFTER INSERT ON log BEGIN INSERT INTO child (amount) VALUES (1); END;"
      "CREATE TRIGGER c AFTER DELETE ON log BEGIN DELETE FROM parent; END;");
  // Has to be an ASSERT, since the next line reads the first statement.
  ASSERT_EQ(triggers.statements.size(), 1u);
  EXPECT_TRUE(triggers.statements[0].starts_with("CREATE TRIGGER `c` ")) << triggers.statements[0];
  const std::string reason =
      " is left out: through the triggers it sets off, it changes a table that the statement "
      "setting it off already uses, which MySQL refuses.";
  // The order counts in this comparison: b, made after a, is reported first.
  EXPECT_EQ(triggers.warnings,
            (std::vector<std::string>{"The trigger \"b\" of the table \"log\"" + reason,
                                      "The trigger \"a\" of the table \"child\"" + reason}));
}

// Two triggers of one table, time and event: SQLite fires the newest first, MySQL the first made.
const char* const kTwoOfOneEvent =
    "CREATE TRIGGER older AFTER INSERT ON child BEGIN INSERT INTO log (msg) VALUES ('older'); END;"
    "CREATE TRIGGER newer AFTER INSERT ON child BEGIN INSERT INTO log (msg) VALUES ('newer'); END;";

// MySQL fires triggers of one event in the order they were made, so the newest of SQLite must be
// created first to keep the effects in the same order: "newer" is logged before "older" on both
// engines.
TEST(ReadTargetTriggers, MakesTriggersOfOneEventInTheOrderSQLiteFiresThem) {
  ZelServerFloor floor;
  // Both versions must reach the point from which several triggers of one event are allowed, MySQL
  // 5.7.2 and MariaDB 10.2.3. One server below its mark is enough to leave only one trigger, as
  // the next test shows.
  floor.mysql = ZelServerVersion{5, 7, 9};
  floor.mariadb = ZelServerVersion{10, 3, 0};
  TargetTriggers triggers = ReadTriggers(kTwoOfOneEvent, floor);
  ASSERT_EQ(triggers.statements.size(), 2u);
  EXPECT_TRUE(triggers.statements[0].starts_with("CREATE TRIGGER `newer` "));
  EXPECT_TRUE(triggers.statements[1].starts_with("CREATE TRIGGER `older` "));
  EXPECT_EQ(triggers.warnings, std::vector<std::string>{});
}

TEST(ReadTargetTriggers, KeepsOneTriggerOfAnEventWhereTheServersPlannedForTakeOne) {
  TargetTriggers triggers = ReadTriggers(kTwoOfOneEvent);  // MariaDB 10.2.2 is planned for
  ASSERT_EQ(triggers.statements.size(), 1u);
  EXPECT_TRUE(triggers.statements[0].starts_with("CREATE TRIGGER `newer` "));
  EXPECT_EQ(triggers.warnings,
            std::vector<std::string>{
                "The trigger \"older\" of the table \"child\" is left out: the trigger \"newer\" "
                "is written for AFTER INSERT on the table, and servers before MySQL 5.7.2 and "
                "MariaDB 10.2.3 take one trigger for one table, time and event; the script is "
                "planned for MySQL 5.7.9 and MariaDB 10.2.2."});
}

// The bar in "a|b" is replaced in the target, which gives "a_b", a name the other trigger already
// has. The two have different events, INSERT and DELETE, so the clash can come only from the name:
// MySQL wants trigger names unique in the whole database, not per table.
TEST(ReadTargetTriggers, FitsNamesAsEveryTargetName) {
  TargetTriggers triggers = ReadTriggers(
      "CREATE TRIGGER \"a|b\" AFTER INSERT ON child BEGIN DELETE FROM log; END;"
      "CREATE TRIGGER \"a_b\" AFTER DELETE ON child BEGIN DELETE FROM log; END;");
  // The trigger whose own name is "a_b" is the one written, which the words AFTER DELETE confirm.
  ASSERT_EQ(triggers.statements.size(), 1u);
  EXPECT_TRUE(triggers.statements[0].starts_with("CREATE TRIGGER `a_b` AFTER DELETE "));
  EXPECT_EQ(triggers.warnings,
            std::vector<std::string>{
                "The trigger \"a|b\" of the table \"child\" is left out: another trigger is "
                "written as \"a_b\"."});
}

// Deleting a row of p deletes its rows of c through the cascade. SQLite then fires the DELETE
// trigger of c, while MySQL runs cascades inside the storage engine without triggers. The trigger
// "quiet" fires on INSERT, which a cascading delete cannot cause, so it gets no warning.
TEST(ReadTargetTriggers, WarnsOfTheChangesOfForeignKeyActionsThatMySQLFiresNoTriggerFor) {
  // Built directly instead of through ReadTriggers, because kSchema has no foreign key.
  zeltest::ConvertedTarget converted(
      "CREATE TABLE p (id INTEGER PRIMARY KEY);"
      "CREATE TABLE c (id INTEGER PRIMARY KEY, pid INT REFERENCES p (id) ON DELETE CASCADE);"
      "CREATE TABLE gone (id INT);"
      "CREATE TRIGGER kept AFTER DELETE ON c BEGIN INSERT INTO gone VALUES (OLD.id); END;"
      "CREATE TRIGGER quiet AFTER INSERT ON c BEGIN INSERT INTO gone VALUES (NEW.id); END;");
  std::vector<std::string> warnings;
  ReadTargetTriggers(converted.Target(), converted.Plan(), ReadSourceTriggers(converted.Source()),
                     ZelServerFloor{}, warnings);
  // Both are written: here a warning tells of a difference and does not mean that the trigger is
  // missing.
  EXPECT_EQ(converted.Target().triggers.size(), 2u);
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "The trigger \"kept\" of the table \"c\" is written, but MySQL does "
                          "not fire it for the rows that the ON DELETE CASCADE action of the "
                          "foreign key \"c_ibfk_1\" changes, where SQLite (with its foreign keys "
                          "on) does."});
}

// Works on the converted target itself, since the selection has to change between the building of
// the target and the reading of the triggers.
TEST(ReadTargetTriggers, NamesTheTriggersOfATableOrViewNotWritten) {
  zeltest::ConvertedTarget converted(
      std::string(kSchema) +
      "CREATE TRIGGER on_view INSTEAD OF INSERT ON big BEGIN DELETE FROM log; END;"
      "CREATE TRIGGER on_table AFTER INSERT ON log BEGIN DELETE FROM parent; END;");
  // The only view of kSchema, "big", is the first query. Once it is deselected, its trigger is
  // reported for the view that is not written, and no longer for being an INSTEAD OF trigger.
  converted.Target().database->Queries[0]->SetSelected(0);
  // Only the table that bears the trigger is deselected; parent, which the trigger changes, is
  // still written.
  converted.Target().database->FindTableInfoBySrcName(u"log")->SetSelected(0);
  std::vector<std::string> warnings;
  ReadTargetTriggers(converted.Target(), converted.Plan(), ReadSourceTriggers(converted.Source()),
                     ZelServerFloor{}, warnings);
  EXPECT_TRUE(converted.Target().triggers.empty());
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "The trigger \"on_table\" of the table \"log\" is left out: the table is not "
                "written.",
                "The trigger \"on_view\" of the view \"big\" is left out: the view is not "
                "written."}));
}

}  // namespace
