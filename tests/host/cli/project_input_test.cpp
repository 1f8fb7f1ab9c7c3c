// A project file is input from outside: every value that a conversion takes from it passes the
// checks of the command line's values, and nothing the file holds can abort the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "cli/host_run.h"
#include "host_test_util.h"

namespace {

using zeltest::ReadFile;
using zeltest::TempDir;
using zeltest::WriteFile;
using Json = nlohmann::ordered_json;

// Each test gets its own fixture, whose constructor has already converted a small database and
// saved a project from it. A test then changes that project through Edit or replaces it with
// WriteFile, converts again and compares the exit status, the messages and the script.
class ProjectInputTest : public testing::Test {
 protected:
  ProjectInputTest() {
    source_ = dir_.Path("shop.db");
    output_ = dir_.Path("shop.php");
    project_ = dir_.Path("shop.zelproject");
    // The tests find these objects in the project by number: t is Table1, u is Table2, t_name is
    // Index2 of Table1, the foreign key of u is ForeignKey1 and the view v is Query1. Reordering
    // the statements can shift those numbers.
    zeltest::MakeDatabase(source_,
                          "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, score REAL);"
                          "CREATE INDEX t_name ON t (name);"
                          "CREATE TABLE u (id INTEGER PRIMARY KEY, t_id INTEGER REFERENCES t (id));"
                          "CREATE VIEW v AS SELECT name FROM t;"
                          "INSERT INTO t VALUES (1, 'one', 0.5);");
    // Set before the run, because the project saved by it must hold this password: a later test
    // resets password_ and expects 'pw' to come from the project.
    password_ = "pw";
    // An EXPECT, since the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(Run({"convert", source_, "-o", output_, "--save-project", project_}), 0)
        << err_.str();
    // The first run has written the output. Left there, it would make the check of ExpectRefused
    // for no output file fail.
    std::filesystem::remove(output_);
  }

  // A conversion of the single script.
  int Run(std::vector<std::string> args) {
    // The option goes right after the command, so {"convert", source_, ...} becomes {"convert",
    // "--format", "script", source_, ...}. The arguments are taken by value, so the caller's list
    // stays as it was.
    if (!args.empty() && args[0] == "convert") {
      args.insert(args.begin() + 1, {"--format", "script"});
    }
    // The lookup reads password_ when it is called, so a test can change the password between two
    // runs. The same key file path goes to every run, those that save a project and those that
    // read it.
    return zeltest::RunHost(
        args, out_, err_,
        [this](const std::string& name) -> std::optional<std::string> {
          // An unset password_ stands for a variable that is not set, while an empty string is a
          // variable set to nothing. Any other variable counts as not set.
          if (name == "ZELMYSQLPHP_PASSWORD") return password_;
          return std::nullopt;
        },
        dir_.Path("project.key"));
  }

  // Changes the saved project file through `edit` on its JSON tree.
  void Edit(const std::function<void(Json&)>& edit) {
    // The file is read again on each call, so the edits of one test add up. It must still hold
    // valid JSON, because parse throws otherwise.
    Json root = Json::parse(ReadFile(project_));
    edit(root);
    WriteFile(project_, root.dump(2));
  }
  // Tables count from 1. The operator [] of a JSON tree that is not const adds a missing member,
  // so a misspelt path makes a new section instead of failing here.
  static Json& Table(Json& root, int n) {
    return root["sections"]["Database"]["sections"]["Tables"]["sections"]
               ["Table" + std::to_string(n)];
  }
  static Json& Common(Json& object) { return object["sections"]["Common"]["keys"]; }

  // Converts with the project, expecting a failure (status 1) with `error` alone on standard
  // error (after the program's name) and no output file.
  void ExpectRefused(const std::string& error, std::vector<std::string> extra = {}) {
    // No conversion in the same test may have written output_ before this call, or the last check
    // fails although the run was refused.
    std::vector<std::string> args = {"convert", source_, "-o", output_, "--project", project_};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(Run(args), 1) << err_.str();
    // The whole text is compared, so an extra warning fails the test too. Where several errors are
    // expected, `error` itself carries the line break and the program's name before each one after
    // the first.
    EXPECT_EQ(err_.str(), "zelmysqlphp: " + error + "\n");
    EXPECT_FALSE(std::filesystem::exists(output_));
  }

  std::string In() const { return "In the project file \"" + project_ + "\", "; }

  TempDir dir_;
  std::string source_, output_, project_;
  std::optional<std::string> password_;
  std::ostringstream out_, err_;
};

TEST_F(ProjectInputTest, TakesAProjectAsItWasSaved) {
  ASSERT_EQ(Run({"convert", source_, "-o", output_, "--project", project_}), 0) << err_.str();
  std::string script = ReadFile(output_);
  EXPECT_NE(script.find("DEFAULT CHARSET=utf8mb4"), std::string::npos);
  EXPECT_NE(script.find("ENGINE=InnoDB"), std::string::npos);
}

TEST_F(ProjectInputTest, RefusesACharacterSetThatMySQLDoesNotKnow) {
  Edit([](Json& root) {
    // The value begins with a known character set, so a check of its start alone would pass it.
    // Written as it stands, it would add a COMMENT option to the table.
    Table(root, 1)["sections"]["MySQLPHP"]["keys"]["CharSet"] = "latin1 COMMENT='x'";
  });
  ExpectRefused(In() +
                "the table \"t\" has the character set \"latin1 COMMENT='x'\", which is "
                "not a character set that MySQL knows (such as utf8mb4, latin1 or ascii).");
  // --charset wins over the project, whose character set is then not taken.
  ASSERT_EQ(Run({"convert", source_, "-o", output_, "--project", project_, "--charset", "latin1"}),
            0)
      << err_.str();
  EXPECT_EQ(ReadFile(output_).find("COMMENT"), std::string::npos);
  EXPECT_NE(ReadFile(output_).find("DEFAULT CHARSET=latin1"), std::string::npos);
}

TEST_F(ProjectInputTest, TakesOnlyInnoDBAsTheEngine) {
  // The engine is changed on u, the table that has the foreign key.
  Edit([](Json& root) { Table(root, 2)["sections"]["MySQLPHP"]["keys"]["TableType"] = "MyISAM"; });
  ExpectRefused(In() +
                "the table \"u\" has the engine \"MyISAM\", which is not InnoDB, the one "
                "engine that tables are written with (InnoDB alone keeps the foreign "
                "keys).");
  // The project still says MyISAM here: the option takes the place of its value.
  EXPECT_EQ(Run({"convert", source_, "-o", output_, "--project", project_, "--engine", "InnoDB"}),
            0)
      << err_.str();
  // The engine's name is taken in any case of its letters, so "innodb" passes.
  Edit([](Json& root) { Table(root, 2)["sections"]["MySQLPHP"]["keys"]["TableType"] = "innodb"; });
  EXPECT_EQ(Run({"convert", source_, "-o", output_, "--project", project_}), 0) << err_.str();
  // On the command line the same engine is a bad command line.
  EXPECT_EQ(Run({"convert", source_, "-o", output_, "--engine", "MyISAM"}), 2);
}

TEST_F(ProjectInputTest, ChecksEveryNameItGives) {
  // One character over the limit of 64.
  const std::string long_name(65, 'x');
  Edit([&](Json& root) {
    Common(Table(root, 1))["Name"] = long_name;
    Common(Table(root, 1)["sections"]["Fields"]["sections"]["Field2"])["Name"] = "name ";
    Common(Table(root, 1)["sections"]["Indexes"]["sections"]["Index2"])["Name"] = "";
  });
  // One run reports all three errors. The table's own message gives its new name, but those of its
  // column and index call the table by its source name "t"; the index, whose new name is empty,
  // also appears under its source name.
  ExpectRefused(In() + "the table \"" + long_name +
                "\" has a name longer than MySQL's 64 "
                "characters.\nzelmysqlphp: " +
                In() +
                "the column \"name \" of the table \"t\" "
                "has a name ending with a blank, which MySQL does not take.\nzelmysqlphp: " +
                In() +
                "the index \"t_name\" of the table \"t\" is given an empty name, which "
                "MySQL does not take.");
}

TEST_F(ProjectInputTest, ChecksTheNamesOfViewsAndForeignKeysAndTheDatabase) {
  Edit([](Json& root) {
    Common(root["sections"]["Database"]["sections"]["Queries"]["sections"]["Query1"])["Name"] =
        "w ";
    Common(Table(root, 2)["sections"]["ForeignKeys"]["sections"]["ForeignKey1"])["Name"] =
        std::string(70, 'k');
  });
  // The foreign key comes before the view, although the edit sets the view's name first.
  ExpectRefused(In() + "the foreign key \"" + std::string(70, 'k') +
                "\" of the table \"u\" has "
                "a name longer than MySQL's 64 characters.\nzelmysqlphp: " +
                In() +
                "the view \"w \" has a name ending with a blank, which MySQL does not take.");
  // The two names are put right first, so that the database's name is the one error left.
  Edit([](Json& root) {
    Common(root["sections"]["Database"]["sections"]["Queries"]["sections"]["Query1"])["Name"] = "w";
    Common(Table(root, 2)["sections"]["ForeignKeys"]["sections"]["ForeignKey1"])["Name"] = "fk";
    root["sections"]["Connection"]["sections"]["Common"]["keys"]["DatabaseName"] = "shop ";
  });
  ExpectRefused(In() +
                "the database \"shop \" has a name ending with a blank, which MySQL does "
                "not take.");
  // --database wins, and the renamed view and foreign key are written.
  ASSERT_EQ(Run({"convert", source_, "-o", output_, "--project", project_, "--database", "shop"}),
            0)
      << err_.str();
  std::string script = ReadFile(output_);
  EXPECT_NE(script.find("CREATE VIEW `w`"), std::string::npos) << script;
  EXPECT_NE(script.find("CONSTRAINT `fk`"), std::string::npos) << script;
}

TEST_F(ProjectInputTest, KeepsTheCharactersThatNamesCannotHold) {
  // GarbageReplace keeps its saved value "_", so one differing key of the pair is enough for the
  // refusal.
  Edit([](Json& root) { Common(root["sections"]["Database"])["GarbageSymbols"] = "|"; });
  EXPECT_EQ(Run({"convert", source_, "-o", output_, "--project", project_}), 1);
  // ExpectRefused does not fit, as the host's own characters stand in the middle of the message.
  // Its start and its end are compared instead.
  EXPECT_TRUE(
      err_.str().starts_with("zelmysqlphp: " + In() +
                             "the characters that names cannot hold (GarbageSymbols \"|\") and "
                             "their replacement (GarbageReplace \"_\") are not this host's ("))
      << err_.str();
  EXPECT_TRUE(err_.str().ends_with(" and \"_\"), which a project cannot change.\n")) << err_.str();
  EXPECT_FALSE(std::filesystem::exists(output_));
}

TEST_F(ProjectInputTest, RefusesAPasswordInTheClear) {
  Edit([](Json& root) {
    root["sections"]["Connection"]["sections"]["Common"]["keys"]["UserPass"] = "hunter2";
  });
  // With no password from the environment either, the expected text also shows that the refusal
  // comes without the warning of a missing password.
  password_.reset();
  ExpectRefused("The project file \"" + project_ +
                "\" holds the key \"UserPass\" of the section "
                "\"Common\" of the section \"Connection\" in the clear, where a protected value "
                "belongs; it is not used: protected values are read only sealed.");
}

TEST_F(ProjectInputTest, WarnsOnceOfAMissingPasswordUnlessTheProjectHasOne) {
  const std::string warning =
      "zelmysqlphp: warning: No password is given: neither --password-file nor the environment "
      "variable ZELMYSQLPHP_PASSWORD holds one, so the script connects to MySQL with an empty "
      "password.\n";
  password_.reset();
  ASSERT_EQ(Run({"convert", source_, "-o", output_}), 0) << err_.str();
  EXPECT_TRUE(err_.str().starts_with(warning)) << err_.str();
  // The search starts behind the first warning, so a hit would be a second one. The closing ", 1
  // warning." has no colon and does not match.
  EXPECT_EQ(err_.str().find("warning:", warning.size()), std::string::npos) << err_.str();
  EXPECT_TRUE(err_.str().ends_with(", 1 warning.\n")) << err_.str();
  EXPECT_NE(ReadFile(output_).find("$userPass = '';"), std::string::npos);

  // The project holds the password of the first run.
  ASSERT_EQ(Run({"convert", source_, "-o", output_, "--project", project_}), 0) << err_.str();
  EXPECT_EQ(err_.str().find("warning:"), std::string::npos) << err_.str();
  EXPECT_NE(ReadFile(output_).find("$userPass = 'pw';"), std::string::npos);

  // An empty password given on purpose is no missing one.
  password_ = "";
  // The lookup now returns an empty string instead of nothing, which counts as a password given.
  ASSERT_EQ(Run({"convert", source_, "-o", output_}), 0) << err_.str();
  EXPECT_EQ(err_.str().find("warning:"), std::string::npos) << err_.str();

  // A project saved without a password holds none either.
  password_.reset();
  std::string empty = dir_.Path("empty.zelproject");
  ASSERT_EQ(Run({"convert", source_, "-o", output_, "--save-project", empty}), 0);
  ASSERT_EQ(Run({"convert", source_, "-o", output_, "--project", empty}), 0);
  // With a project in use, the warning names it as a third place that was searched.
  EXPECT_TRUE(err_.str().starts_with(
      "zelmysqlphp: warning: No password is given: neither --password-file nor the environment "
      "variable ZELMYSQLPHP_PASSWORD nor the project file \"" +
      empty +
      "\" holds one, so the "
      "script connects to MySQL with an empty password.\n"))
      << err_.str();
}

TEST_F(ProjectInputTest, AnyFileIsAnErrorNeverACrash) {
  // 1e999 is beyond the range of a double. Bytes count from 1, and byte 16 is the last digit of
  // the number.
  WriteFile(project_, "{\"format\": 1e999}");
  ExpectRefused("The project file \"" + project_ +
                "\" holds a number too large to read (at "
                "byte 16).");
  std::string deep = "{\"format\": \"zelmysqlphp project\", \"version\": 1, \"sections\": ";
  // Each turn opens two objects, so 20000 turns nest 40000 levels. The closing loop balances them,
  // which leaves the depth as the reason for the refusal.
  for (int i = 0; i < 20000; ++i) deep += "{\"S\": {\"sections\": ";
  deep += "{}";
  for (int i = 0; i < 20000; ++i) deep += "}}";
  WriteFile(project_, deep + "}");
  ExpectRefused("The project file \"" + project_ +
                "\" is malformed: it nests objects and arrays deeper than 64 levels.");
  // The same limit holds for arrays, and from the first byte, before any key of a project is seen.
  WriteFile(project_, std::string(100000, '[') + std::string(100000, ']'));
  ExpectRefused("The project file \"" + project_ +
                "\" is malformed: it nests objects and arrays deeper than 64 levels.");
  // The byte C3 opens a two-byte UTF-8 character, but the closing quote follows it. That quote is
  // byte 65, the place the message names.
  WriteFile(project_,
            "{\"format\": \"zelmysqlphp project\", \"version\": 1, \"keys\": {\"a\": \"\xC3\"}}");
  ExpectRefused("The project file \"" + project_ + "\" is not valid JSON (at byte 65).");
}

}  // namespace
