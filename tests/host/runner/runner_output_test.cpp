/*
 * Checks on real files how CZelRunnerOutput replaces a runner and its data folder together. The
 * constructor refuses an output it may not replace, the caller writes the parts into
 * DataTempFolder, and Commit takes the runner's text and puts both under their final names; an
 * object destroyed without Commit takes its new files with it. Listing the whole output folder
 * afterwards makes a leftover temporary name fail as surely as a missing file.
 */
#include "host/runner/runner_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "host/base/host_error.h"
#include "host_test_util.h"

namespace {

namespace fs = std::filesystem;
using zeltest::ReadFile;
using zeltest::TempDir;
using zeltest::WriteFile;

// Gives bare names, one level deep, hidden ones such as .htaccess included. The set makes
// comparisons independent of the order in which the folder is read, which is unspecified.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class RunnerOutputTest : public testing::Test {
 protected:
  RunnerOutputTest() : runner_(dir_.Path("shop.php")), data_(dir_.Path("shop.data")) {}

  // An earlier conversion's runner and data folder.
  void MakeEarlierOutput() {
    WriteFile(runner_, "old runner");
    fs::create_directory(data_);
    WriteFile(data_ + "/part-0001.php", "old 1");
    // A part the new output does not have, so that mixing the old and new folders would show.
    WriteFile(data_ + "/part-0002.php", "old 2");
    WriteFile(data_ + "/.htaccess", "old");
  }

  // Must stay declared before the two paths: members are initialised in this order, and both paths
  // are made from dir_.
  TempDir dir_;
  std::string runner_;
  std::string data_;
};

TEST(DataFolderOfTest, TheRunnersNameWithDataInPlaceOfItsExtension) {
  EXPECT_EQ(DataFolderOf("out/shop.php"), "out/shop.data");
  EXPECT_EQ(DataFolderOf("shop.php"), "shop.data");
  // Without an extension, ".data" is added to the name; with several, as in the next case, only
  // the last one is replaced.
  EXPECT_EQ(DataFolderOf("/srv/www/import"), "/srv/www/import.data");
  EXPECT_EQ(DataFolderOf("a.b.php"), "a.b.data");
}

TEST_F(RunnerOutputTest, PutsTheRunnerAndItsDataInPlaceWhenComplete) {
  {
    // The inner block destroys the output before the checks below, so they see what remains after
    // its destructor too.
    CZelRunnerOutput output(runner_);
    EXPECT_EQ(output.DataFolderName(), "shop.data");
    WriteFile(output.DataTempFolder() + "/part-0001.php", "part 1");
    EXPECT_FALSE(fs::exists(runner_));
    EXPECT_FALSE(fs::exists(data_));
    output.Commit("<?php runner");
  }
  EXPECT_EQ(Entries(dir_.Root()), (std::set<std::string>{"shop.php", "shop.data"}));
  EXPECT_EQ(ReadFile(runner_), "<?php runner");
  // The test wrote only the part; .htaccess and index.html are added by the output.
  EXPECT_EQ(Entries(data_), (std::set<std::string>{"part-0001.php", ".htaccess", "index.html"}));
  EXPECT_EQ(ReadFile(data_ + "/part-0001.php"), "part 1");
  EXPECT_EQ(ReadFile(data_ + "/index.html"), "");
  const std::string htaccess = ReadFile(data_ + "/.htaccess");
  // Apache servers with mod_authz_core read the first form, older ones the second. The conditions
  // matter because a directive the server does not know is an error.
  EXPECT_NE(htaccess.find("<IfModule mod_authz_core.c>\n  Require all denied\n</IfModule>"),
            std::string::npos);
  EXPECT_NE(htaccess.find("<IfModule !mod_authz_core.c>\n  Order allow,deny\n  Deny from all\n"
                          "</IfModule>"),
            std::string::npos);
  // A runner's manifest can hold the database password, so only the owner may read it. The folder
  // also needs the execute bit, without which it could not be entered.
  EXPECT_EQ(zeltest::FileMode(runner_), 0600u);
  EXPECT_EQ(zeltest::FileMode(data_), 0700u);
  EXPECT_EQ(zeltest::FileMode(data_ + "/.htaccess"), 0600u);
}

TEST_F(RunnerOutputTest, WithoutCommitNothingIsLeftAndTheEarlierOutputStays) {
  MakeEarlierOutput();
  {
    CZelRunnerOutput output(runner_);
    WriteFile(output.DataTempFolder() + "/part-0001.php", "new 1");
  }
  EXPECT_EQ(Entries(dir_.Root()), (std::set<std::string>{"shop.php", "shop.data"}));
  EXPECT_EQ(ReadFile(runner_), "old runner");
  // No index.html here: this is still the untouched earlier folder.
  EXPECT_EQ(Entries(data_), (std::set<std::string>{"part-0001.php", "part-0002.php", ".htaccess"}));
  EXPECT_EQ(ReadFile(data_ + "/part-0001.php"), "old 1");
}

TEST_F(RunnerOutputTest, AnEarlierRunnerAndDataAreReplacedWhole) {
  MakeEarlierOutput();
  {
    CZelRunnerOutput output(runner_);
    WriteFile(output.DataTempFolder() + "/part-0001.php", "new 1");
    output.Commit("new runner");
  }
  EXPECT_EQ(Entries(dir_.Root()), (std::set<std::string>{"shop.php", "shop.data"}));
  EXPECT_EQ(ReadFile(runner_), "new runner");
  // The earlier second part is gone with its folder.
  EXPECT_EQ(Entries(data_), (std::set<std::string>{"part-0001.php", ".htaccess", "index.html"}));
  EXPECT_EQ(ReadFile(data_ + "/part-0001.php"), "new 1");
}

TEST_F(RunnerOutputTest, AFolderThatIsNotADataFolderIsNeverReplaced) {
  WriteFile(runner_, "old runner");
  fs::create_directory(data_);
  WriteFile(data_ + "/part-0001.php", "old 1");
  WriteFile(data_ + "/notes.txt", "mine");
  try {
    // One foreign file is enough for a refusal, and it comes from the constructor, before any part
    // is written.
    CZelRunnerOutput output(runner_);
    FAIL() << "a folder with notes.txt was taken";
  } catch (const CZelHostError& error) {
    EXPECT_EQ(
        std::string(error.what()),
        "The folder \"" + data_ +
            "\" holds \"notes.txt\", which is not a data part of a "
            "conversion: it would be replaced with the folder; move it away or choose another "
            "output.");
  }
  fs::remove_all(data_);
  WriteFile(data_, "a file");
  EXPECT_THROW(CZelRunnerOutput output(runner_), CZelHostError);
  // When a constructor throws, the object's destructor does not run, so the constructor itself
  // must leave no temporary folder behind.
  EXPECT_EQ(Entries(dir_.Root()), (std::set<std::string>{"shop.php", "shop.data"}));
  EXPECT_EQ(ReadFile(data_), "a file");
}

// The runner cannot be put in place (a folder of that name is in the way): the new data folder
// goes back, the earlier one stays, and nothing else is left.
TEST_F(RunnerOutputTest, AFailedCommitLeavesTheEarlierOutputAsItWas) {
  fs::create_directory(data_);
  WriteFile(data_ + "/part-0001.php", "old 1");
  fs::create_directory(runner_);
  // With a file inside, the folder cannot be removed as an empty one could.
  WriteFile(runner_ + "/in-the-way", "x");
  {
    CZelRunnerOutput output(runner_);
    WriteFile(output.DataTempFolder() + "/part-0001.php", "new 1");
    EXPECT_THROW(output.Commit("new runner"), CZelHostError);
  }
  EXPECT_EQ(Entries(dir_.Root()), (std::set<std::string>{"shop.php", "shop.data"}));
  EXPECT_EQ(Entries(data_), (std::set<std::string>{"part-0001.php"}));
  EXPECT_EQ(ReadFile(data_ + "/part-0001.php"), "old 1");
}

TEST_F(RunnerOutputTest, ARunnerNamedLikeItsDataFolderIsRefused) {
  // Putting .data in place of the extension gives "shop.data" again, so the runner and its data
  // folder would need the same path.
  EXPECT_THROW(CZelRunnerOutput output(dir_.Path("shop.data")), CZelHostError);
  EXPECT_TRUE(Entries(dir_.Root()).empty());
}

TEST_F(RunnerOutputTest, AMissingFolderIsASentence) {
  try {
    CZelRunnerOutput output(dir_.Path("missing/shop.php"));
    FAIL();
  } catch (const CZelHostError& error) {
    // The message ends with the system's own text for a path that does not exist.
    EXPECT_EQ(std::string(error.what()),
              "No temporary folder can be made beside the output file \"" +
                  dir_.Path("missing/shop.php") + "\": No such file or directory.");
  }
}

}  // namespace
