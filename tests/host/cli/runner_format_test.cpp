// The runner format through the command: the runner and its data folder beside it, the key
// printed once (also with --quiet) and stored only as its hash, the statements of the data in
// bulk-load order with their metadata, and the whole output replaced or kept, never mixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/host_run.h"
#include "gunzip.h"
#include "host/runner/data_part_file.h"
#include "host/runner/sha256.h"
#include "host_test_util.h"

namespace {

namespace fs = std::filesystem;
using zeltest::ReadFile;
using zeltest::TempDir;
using zeltest::WriteFile;

// A table with a secondary and a unique index, a child table with a foreign key, and a view.
constexpr char kShop[] =
    "CREATE TABLE customer (id INTEGER PRIMARY KEY, name TEXT NOT NULL, city TEXT);"
    "CREATE UNIQUE INDEX customer_name ON customer (name);"
    "CREATE INDEX customer_city ON customer (city);"
    "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER REFERENCES customer (id),"
    " total REAL);"
    "CREATE VIEW big AS SELECT id FROM orders WHERE total > 10;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
    " INSERT INTO customer SELECT i, 'customer ' || i, 'city ' || (i % 7) FROM n;"
    "INSERT INTO orders SELECT id, id, id * 1.5 FROM customer;";

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The SQL text of a part file: after the exit line, plain or inflated.
std::string PartText(const std::string& file) {
  std::string rest = file.substr(kPartExitLine.size());
  return rest.starts_with("\x1f\x8b") ? zeltest::Gunzip(rest) : rest;
}

class RunnerFormatTest : public testing::Test {
 protected:
  RunnerFormatTest() {
    source_ = dir_.Path("shop.db");
    runner_ = dir_.Path("shop.php");
    data_ = dir_.Path("shop.data");
  }

  int Run(const std::vector<std::string>& args) {
    return zeltest::RunHost(
        args, out_, err_,
        [](const std::string& name) -> std::optional<std::string> {
          if (name == "ZELMYSQLPHP_PASSWORD") return std::string("s3cret");
          return std::nullopt;
        },
        dir_.Path("project.key"));
  }

  // The manifest inside the runner.
  nlohmann::json Manifest() {
    const std::string runner = ReadFile(runner_);
    const std::string start = "json_decode(<<<'ZELMANIFEST'\n";
    size_t at = runner.find(start);
    EXPECT_NE(at, std::string::npos);
    at += start.size();
    return nlohmann::json::parse(runner.substr(at, runner.find('\n', at) - at));
  }

  // The SQL text of every part, in order.
  std::string AllText() {
    std::string text;
    const nlohmann::json manifest = Manifest();
    for (const auto& part : manifest["parts"]) {
      text += PartText(ReadFile(data_ + "/" + part["file"].get<std::string>()));
    }
    return text;
  }

  // The key of the line printed on standard output.
  std::string PrintedKey() {
    std::smatch match;
    const std::string out = out_.str();
    EXPECT_TRUE(std::regex_match(
        out, match,
        std::regex("Open https://YOUR-WEB-SERVER/PATH/shop\\.php#key=([0-9a-f]{32}) in a "
                   "browser, or run php shop\\.php on the web server\\.\n")))
        << out;
    return match.size() > 1 ? match[1].str() : "";
  }

  TempDir dir_;
  std::string source_, runner_, data_;
  std::ostringstream out_, err_;
};

TEST_F(RunnerFormatTest, WritesTheRunnerAndItsDataAndPrintsTheKeyOnce) {
  zeltest::MakeDatabase(source_, kShop);
  ASSERT_EQ(Run({"convert", source_, "-o", runner_, "--part-bytes", "4000", "--batch-rows", "50"}),
            0)
      << err_.str();
  EXPECT_EQ(Entries(dir_.Root()), (std::set<std::string>{"shop.db", "shop.php", "shop.data"}));
  const std::string key = PrintedKey();
  nlohmann::json m = Manifest();
  EXPECT_EQ(m["key_sha256"], Sha256Hex(key));
  EXPECT_EQ(m["connection"]["password"], "s3cret");
  EXPECT_EQ(m["data_folder"], "shop.data");
  const size_t parts = m["parts"].size();
  EXPECT_GT(parts, 2u);
  EXPECT_TRUE(err_.str().starts_with("Wrote " + runner_ + " and " + data_ + " (" +
                                     std::to_string(parts) +
                                     " parts): 2 tables, 600 rows, 1 view, "))
      << err_.str();

  // The key is nowhere in the output; each part is as the manifest says.
  EXPECT_EQ(ReadFile(runner_).find(key), std::string::npos);
  std::set<std::string> names = {".htaccess", "index.html"};
  for (const auto& part : m["parts"]) {
    const std::string file = ReadFile(data_ + "/" + part["file"].get<std::string>());
    names.insert(part["file"].get<std::string>());
    EXPECT_TRUE(file.starts_with(kPartExitLine));
    EXPECT_EQ(file.find(key), std::string::npos);
    EXPECT_EQ(part["bytes"], file.size());
    EXPECT_EQ(part["sha256"], Sha256Hex(file));
    EXPECT_EQ(part["gzip"], file.substr(kPartExitLine.size(), 2) == "\x1f\x8b");
    const std::string text = PartText(file);
    EXPECT_EQ(part["sql_bytes"], text.size());
    EXPECT_TRUE(text.starts_with("-- ZelCoreMySQLPHP data, format 2, conversion " +
                                 m["conversion"].get<std::string>() + ", part "))
        << text.substr(0, 100);
    // Each part loads on its own: the session first.
    EXPECT_NE(text.find("\nSET NAMES utf8mb4;\n-- zel step="), std::string::npos);
  }
  EXPECT_EQ(Entries(data_), names);

  // Bulk-load order: the secondary indexes after the rows, one ALTER each; every statement
  // after one metadata line, the steps counted from 1 without a gap.
  const std::string text = AllText();
  const size_t create = text.find("CREATE TABLE `customer`");
  const std::string created = text.substr(create, text.find(") DEFAULT CHARSET", create) - create);
  EXPECT_NE(created.find("PRIMARY KEY (`id` ASC)"), std::string::npos) << created;
  EXPECT_EQ(created.find("KEY `customer_"), std::string::npos) << created;
  const size_t last_insert = text.rfind("INSERT INTO `customer`");
  EXPECT_NE(text.find("kind=index table=0 name=customer_name\nALTER TABLE `customer` ADD UNIQUE "
                      "KEY `customer_name`"),
            std::string::npos)
      << text;
  EXPECT_LT(last_insert, text.find("kind=index table=0 name=customer_name"));
  EXPECT_NE(text.find("kind=index table=0 name=customer_city\nALTER TABLE `customer` ADD KEY "
                      "`customer_city`"),
            std::string::npos);
  EXPECT_LT(text.find("kind=index table=0 name=customer_city"),
            text.find("kind=table table=1 name=orders"));
  // The foreign key after its table's rows too: the index that MySQL would make for it, then
  // the key, and none of it in CREATE TABLE.
  const size_t orders = text.find("CREATE TABLE `orders`");
  EXPECT_EQ(text.substr(orders, text.find(") DEFAULT CHARSET", orders) - orders).find("FOREIGN"),
            std::string::npos);
  const size_t key_index = text.find(
      "kind=index table=1 name=orders_ibfk_1\nALTER TABLE `orders` ADD KEY `orders_ibfk_1` "
      "(`customer` ASC);\n");
  const size_t foreign_key = text.find(
      "kind=key table=1 name=orders_ibfk_1\nALTER TABLE `orders` ADD CONSTRAINT `orders_ibfk_1` "
      "FOREIGN KEY (`customer`) REFERENCES `customer` (`id`)");
  ASSERT_NE(key_index, std::string::npos) << text.substr(orders);
  ASSERT_NE(foreign_key, std::string::npos) << text.substr(orders);
  EXPECT_LT(text.rfind("INSERT INTO `orders`"), key_index);
  EXPECT_LT(key_index, foreign_key);
  EXPECT_NE(text.find("kind=view name=big\nCREATE VIEW `big`"), std::string::npos);
  std::regex step_line("-- zel step=([0-9]+) kind=([a-z]+)");
  int64_t expected = 1;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), step_line);
       it != std::sregex_iterator(); ++it) {
    EXPECT_EQ(std::stoll((*it)[1].str()), expected++);
  }
  EXPECT_EQ(m["steps"], expected - 1);

  // The tables: rows, the chunked verification's key, a checksum of the exact columns.
  ASSERT_EQ(m["tables"].size(), 2u);
  EXPECT_EQ(m["tables"][0]["name"], "customer");
  EXPECT_EQ(m["tables"][0]["rows"], 300);
  EXPECT_EQ(m["tables"][0]["order_key"], "`id`");
  EXPECT_TRUE(m["tables"][0]["checksum"].is_string());
  EXPECT_EQ(m["views"], nlohmann::json({"big"}));
  EXPECT_EQ(m["privileges"], nlohmann::json({"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE",
                                             "ALTER", "INDEX", "REFERENCES", "CREATE VIEW"}));

  // With --quiet only the line with the key is printed, and a new key.
  ASSERT_EQ(Run({"convert", source_, "-o", runner_, "--quiet"}), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  EXPECT_NE(PrintedKey(), key);
}

// A second conversion replaces the runner and the data folder whole; one that fails leaves
// them as they were, and leaves nothing of its own.
TEST_F(RunnerFormatTest, TheOutputIsReplacedWholeOrNotAtAll) {
  zeltest::MakeDatabase(source_, kShop);
  ASSERT_EQ(Run({"convert", source_, "-o", runner_, "--part-bytes", "1000", "--batch-rows", "50",
                 "--no-compress"}),
            0)
      << err_.str();
  const size_t many = Entries(data_).size();
  ASSERT_GT(many, 5u);
  ASSERT_EQ(Run({"convert", source_, "-o", runner_}), 0) << err_.str();
  EXPECT_EQ(Entries(data_), (std::set<std::string>{".htaccess", "index.html", "part-0001.php"}));
  const std::string runner = ReadFile(runner_);
  const std::string part = ReadFile(data_ + "/part-0001.php");

  zeltest::MakeDatabase(source_, "CREATE TABLE bad (r REAL); INSERT INTO bad VALUES (9e999);");
  EXPECT_EQ(Run({"convert", source_, "-o", runner_}), 1);
  EXPECT_EQ(err_.str(),
            "zelmysqlphp: Row 1 of the table \"bad\" holds in the column \"r\" an "
            "infinite or NaN real, which MySQL cannot hold.\n");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(Entries(dir_.Root()), (std::set<std::string>{"shop.db", "shop.php", "shop.data"}));
  EXPECT_EQ(ReadFile(runner_), runner);
  EXPECT_EQ(ReadFile(data_ + "/part-0001.php"), part);
}

}  // namespace
