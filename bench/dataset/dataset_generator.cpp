/*
 * Builds a SQLite database of customers and orders from a seed and a row count. BuildDataset opens
 * a temporary file through Database, creates the tables, and has WriteCustomers and then
 * WriteOrders fill them in one transaction, before it adds the indexes and renames the file into
 * place. Both writers draw from the same CZelSeededRandom, so a value depends on the draws before
 * it: adding, removing or reordering a draw, or editing a pool, changes the data that a seed
 * gives. The prepared statements belong to Database and read the bound strings in place, without a
 * copy.
 */
#include "dataset/dataset_generator.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "dataset/seeded_random.h"

namespace zel_bench {

namespace {

using Pool = std::vector<std::string>;

// One naming tradition: given names, family names and cities in its own script. An email's
// local part is made of the ASCII form of the names.
struct NameScript {
  // No pool may be empty, since drawing from one takes a remainder by its size.
  Pool given;
  Pool family;
  Pool cities;
  // Parallel to `given`, as `ascii_family` is to `family`. WriteCustomers uses one index for both,
  // so a name added to one pool needs its ASCII form at the same place in the other.
  Pool ascii_given;
  Pool ascii_family;
};

// Built on the first call and kept until the program ends, so the references that WriteCustomers
// takes into it, and the city it binds without a copy, stay valid.
const std::vector<NameScript>& Scripts() {
  static const std::vector<NameScript> scripts = {
      {{"Mary", "John", "Olivia", "Liam", "Emma", "Noah", "Grace", "Jack"},
       {"Smith", "O'Brien", "Johnson", "D'Arcy", "Williams", "Brown", "O'Neil", "Taylor"},
       {"London", "Dublin", "New York", "Sydney", "Cork"},
       {"mary", "john", "olivia", "liam", "emma", "noah", "grace", "jack"},
       {"smith", "obrien", "johnson", "darcy", "williams", "brown", "oneil", "taylor"}},
      {{"José", "François", "Zoë", "Łukasz", "Søren", "Begoña", "Ångström", "Ðorđe"},
       {"Müller", "Núñez", "Dvořák", "Lefèvre", "Øster", "Çelik", "Wałęsa", "Hăşdeu"},
       {"Zürich", "São Paulo", "Kraków", "Besançon", "Malmö"},
       {"jose", "francois", "zoe", "lukasz", "soren", "begona", "angstrom", "dorde"},
       {"muller", "nunez", "dvorak", "lefevre", "oster", "celik", "walesa", "hasdeu"}},
      {{"Иван", "Ольга", "Дмитрий", "Наталья", "Сергей", "Ёлка"},
       {"Иванов", "Смирнова", "Кузнецов", "Попова", "Соколов", "Щукин"},
       {"Москва", "Санкт-Петербург", "Новосибирск", "Київ"},
       {"ivan", "olga", "dmitry", "natalya", "sergey", "yolka"},
       {"ivanov", "smirnova", "kuznetsov", "popova", "sokolov", "shchukin"}},
      {{"Γιώργος", "Μαρία", "Νίκος", "Ελένη", "Δημήτρης"},
       {"Παπαδόπουλος", "Οικονόμου", "Γεωργίου", "Νικολάου"},
       {"Αθήνα", "Θεσσαλονίκη", "Πάτρα"},
       {"giorgos", "maria", "nikos", "eleni", "dimitris"},
       {"papadopoulos", "oikonomou", "georgiou", "nikolaou"}},
      {{"伟", "芳", "秀英", "太郎", "さくら", "민준", "서연"},
       {"王", "李", "张", "佐藤", "鈴木", "김", "박"},
       {"北京", "上海", "東京", "大阪", "서울"},
       {"wei", "fang", "xiuying", "taro", "sakura", "minjun", "seoyeon"},
       {"wang", "li", "zhang", "sato", "suzuki", "kim", "park"}},
      {{"محمد", "فاطمة", "أحمد", "ليلى", "يوسف"},
       {"العلي", "حسن", "الخطيب", "منصور"},
       {"القاهرة", "دبي", "الرياض", "عمّان"},
       {"mohammed", "fatima", "ahmed", "layla", "yusuf"},
       {"alali", "hassan", "alkhatib", "mansour"}},
  };
  return scripts;
}

// Pieces of free text: quotes of both kinds, backslashes, line breaks (LF and CR LF), tabs,
// percent signs, text that looks like SQL or PHP, emoji.
const Pool& NoteParts() {
  static const Pool parts = {
      "Call before delivery.",
      "Leave at the neighbour's door",
      "He said \"fragile\" twice",
      "Path: C:\\Users\\shop\\orders\\",
      "line one\nline two",
      "windows line\r\nnext line",
      "tab\tseparated\tvalues",
      "100% cotton; 50% off",
      "'; DROP TABLE customers; --",
      "<?php echo 'not code'; ?>",
      "café crème brûlée",
      "Доставка до двери",
      "送料無料 🚚",
      "مع السلامة",
      "Καλή σας μέρα",
      "🎉🎁 birthday gift 🥳",
      "back\\slash and 'quote'",
      "ends with a backslash \\",
      "",
  };
  return parts;
}

const Pool& Statuses() {
  static const Pool statuses = {"new", "paid", "shipped", "delivered", "cancelled", "returned"};
  return statuses;
}

const Pool& Domains() {
  static const Pool domains = {"example.com",   "example.org", "mail.example.net",
                               "example.co.uk", "example.de",  "example.jp"};
  return domains;
}

// The date of a day counted from 1970-01-01 (the proleptic Gregorian calendar).
std::string DateText(int64_t days) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// Splits seconds since 1970, which must not be negative, into whole days and the rest of the day:
// 90061 is day 1 and 3661 seconds, giving "1970-01-02 01:01:01".
std::string DateTimeText(int64_t seconds) {
  int64_t days = seconds / 86400, rest = seconds % 86400;
  char time[48];
  std::snprintf(time, sizeof time, " %02d:%02d:%02d", static_cast<int>(rest / 3600),
                static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return DateText(days) + time;
}

// Days from 1970-01-01 of a date of the years given (1 January of `from` to 31 December of `to`).
int64_t DayOfYears(CZelSeededRandom& random, int from, int to) {
  // Counts in average years of 365.25 days, in integers. For 2015 to 2015, `first` is 45 * 36525 /
  // 100 = 16436 and `last` is 46 * 36525 / 100 - 1 = 16800, the first and last day of that year.
  const int64_t first = (from - 1970) * 36525LL / 100, last = (to + 1 - 1970) * 36525LL / 100 - 1;
  return random.Between(first, last);
}

// Joins one to three pieces; before each further piece a draw chooses a line break (30 in 100) or
// a space. Separator and piece are drawn in separate statements, which keeps their order fixed.
std::string Note(CZelSeededRandom& random) {
  std::string note = random.Pick(NoteParts());
  for (int more = static_cast<int>(random.Below(3)); more > 0; --more) {
    note += random.Percent(30) ? "\n" : " ";
    note += random.Pick(NoteParts());
  }
  return note;
}

// Owns the connection and the statements prepared on it, and turns SQLite's error codes into
// exceptions.
class Database {
 public:
  explicit Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      // A failed open can still leave a handle, and the destructor does not run when the
      // constructor throws, so it is closed here, after the message has been copied out of it.
      sqlite3_close(db_);
      throw std::runtime_error("cannot create " + path + ": " + why);
    }
  }
  ~Database() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }
  // A copy would finalize the statements and close the connection a second time.
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void Execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      // The message is copied before sqlite3_free releases the buffer that holds it.
      std::string why = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw std::runtime_error(why + " in: " + sql);
    }
  }
  // The returned statement stays owned by this object: callers bind and run it, but must not
  // finalize it.
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    }
    statements_.push_back(statement);
    return statement;
  }
  // Runs a bound INSERT and makes it ready for the next row.
  void Insert(sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE) {
      throw std::runtime_error(std::string("insert failed: ") + sqlite3_errmsg(db_));
    }
    // A reset keeps the bindings, so a column that is not bound again would repeat the previous
    // row's value; both writers bind every column for each row.
    sqlite3_reset(statement);
  }

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

// SQLITE_STATIC makes SQLite read the caller's buffer without copying it, so `text` must stay
// alive and unchanged until Insert has run. A temporary must not be passed here. Columns count
// from 1.
void BindText(sqlite3_stmt* statement, int column, const std::string& text) {
  sqlite3_bind_text(statement, column, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Takes the NULL decision apart from the text, so that callers draw the value even when it is not
// stored.
void BindTextOrNull(sqlite3_stmt* statement, int column, const std::string& text, bool null) {
  if (null) {
    sqlite3_bind_null(statement, column);
  } else {
    BindText(statement, column, text);
  }
}

// SQLite does not enforce the declared lengths and precisions; they matter to whoever reads the
// schema. The dates are stored as the text that DateText and DateTimeText give.
const char* const kSchema = R"(
CREATE TABLE customers (
  id INTEGER PRIMARY KEY,
  name VARCHAR(100) NOT NULL,
  email VARCHAR(160) NOT NULL,
  phone VARCHAR(24),
  city TEXT,
  note TEXT,
  balance REAL,
  born DATE,
  created DATETIME NOT NULL,
  avatar BLOB
);
CREATE TABLE orders (
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  ordered DATE NOT NULL,
  amount DECIMAL(12,2) NOT NULL,
  quantity INTEGER NOT NULL,
  status VARCHAR(16) NOT NULL,
  note TEXT
);
)";

void WriteCustomers(Database& db, CZelSeededRandom& random, uint64_t count) {
  sqlite3_stmt* insert = db.Prepare(
      "INSERT INTO customers (id, name, email, phone, city, note, balance, born, created, avatar)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  // Drawn once, ahead of all rows: one day of 2015 from which each customer's creation time is
  // counted, up to 12 * 365 days later.
  const int64_t created_from = DayOfYears(random, 2015, 2015) * 86400;
  // Declared outside the loop so that their buffers are reused from row to row and outlive the
  // Insert that reads them.
  std::string name, email, phone, note, born, created, avatar;
  for (uint64_t id = 1; id <= count; ++id) {
    // One draw after another, in this order: the order of a C++ expression's operands is not
    // fixed, and the same seed must give the same database with every compiler.
    const NameScript& script = random.Pick(Scripts());
    const size_t given = random.Below(script.given.size());
    const size_t family = random.Below(script.family.size());
    name = script.given[given];
    name += ' ';
    name += script.family[family];
    if (random.Percent(3)) name += " 😀";
    email = script.ascii_given[given];
    email += '.';
    email += script.ascii_family[family];
    email += '.';
    email += std::to_string(id);
    email += '@';
    email += random.Pick(Domains());
    phone.assign(1, '+');
    phone += std::to_string(random.Between(1, 998));
    phone += ' ';
    phone += std::to_string(random.Between(100000000, 999999999));
    const bool phone_null = random.Percent(20);
    const std::string& city = random.Pick(script.cities);
    const bool city_null = random.Percent(10);
    note = Note(random);
    const bool note_null = random.Percent(40);
    born = DateText(DayOfYears(random, 1940, 2008));
    const bool born_null = random.Percent(10);
    created = DateTimeText(created_from + random.Between(0, 12LL * 365 * 86400));
    avatar.resize(static_cast<size_t>(random.Between(8, 96)));
    // One draw per byte, made even when the avatar then becomes NULL.
    for (char& byte : avatar) byte = static_cast<char>(random.Below(256));
    const bool avatar_null = random.Percent(70);

    sqlite3_bind_int64(insert, 1, static_cast<int64_t>(id));
    BindText(insert, 2, name);
    BindText(insert, 3, email);
    BindTextOrNull(insert, 4, phone, phone_null);
    BindTextOrNull(insert, 5, city, city_null);
    BindTextOrNull(insert, 6, note, note_null);
    // 5 in 100 balances are NULL; of the others a fifth, 19 in 100 overall, get full precision and
    // the remaining 76 have at most two decimals.
    if (random.Percent(5)) {
      sqlite3_bind_null(insert, 7);
    } else if (random.Percent(20)) {
      // A real of full precision: a third to a ninth of an amount.
      const double amount = static_cast<double>(random.Between(-100000, 1000000));
      // `amount` has its own statement so that it is drawn before the divisor.
      sqlite3_bind_double(insert, 7, amount / static_cast<double>(random.Between(3, 9)));
    } else {
      // Drawn in hundredths: -500.00 to 50000.00.
      sqlite3_bind_double(insert, 7, static_cast<double>(random.Between(-50000, 5000000)) / 100);
    }
    BindTextOrNull(insert, 8, born, born_null);
    BindText(insert, 9, created);
    if (avatar_null) {
      sqlite3_bind_null(insert, 10);
    } else {
      sqlite3_bind_blob(insert, 10, avatar.data(), static_cast<int>(avatar.size()), SQLITE_STATIC);
    }
    db.Insert(insert);
  }
}

// `customers` must be the number of rows that WriteCustomers wrote, and above 0.
void WriteOrders(Database& db, CZelSeededRandom& random, uint64_t count, uint64_t customers) {
  sqlite3_stmt* insert = db.Prepare(
      "INSERT INTO orders (id, customer_id, ordered, amount, quantity, status, note)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  std::string ordered, note;
  for (uint64_t id = 1; id <= count; ++id) {
    ordered = DateText(DayOfYears(random, 2015, 2026));
    note = Note(random);
    sqlite3_bind_int64(insert, 1, static_cast<int64_t>(id));
    // Gives 1 to `customers`, exactly the ids that WriteCustomers assigned, so each order refers
    // to an existing customer.
    sqlite3_bind_int64(insert, 2, static_cast<int64_t>(1 + random.Below(customers)));
    BindText(insert, 3, ordered);
    sqlite3_bind_double(insert, 4, static_cast<double>(random.Between(50, 2500000)) / 100);
    sqlite3_bind_int64(insert, 5, random.Between(1, 20));
    // The pick is a reference into the static pool, so it outlives the binding.
    BindText(insert, 6, random.Pick(Statuses()));
    const bool note_null = random.Percent(75);
    BindTextOrNull(insert, 7, note, note_null);
    db.Insert(insert);
  }
}

}  // namespace

ZelDatasetSummary BuildDataset(const std::string& path, const ZelDatasetOptions& options) {
  if (options.rows < 2) throw std::runtime_error("the dataset needs at least 2 rows");
  ZelDatasetSummary summary;
  // A fifth, rounded down but at least 1: 7 rows give 1 customer and 6 orders, 2 rows give 1 and
  // 1. With the minimum above, neither table is empty.
  summary.customers = options.rows / 5 > 0 ? options.rows / 5 : 1;
  summary.orders = options.rows - summary.customers;
  const std::string temporary = path + ".tmp";
  // A file left by an unfinished run would already hold the tables, and CREATE TABLE would fail.
  std::remove(temporary.c_str());
  {
    Database db(temporary);
    // Gives up crash protection for speed, which only the temporary file is exposed to. The
    // negative cache size counts KiB, here 64 MiB. These settings must come before BEGIN, as
    // SQLite does not change them within a transaction.
    db.Execute("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -65536;");
    db.Execute("BEGIN");
    db.Execute(kSchema);
    CZelSeededRandom random(options.seed);
    WriteCustomers(db, random, summary.customers);
    WriteOrders(db, random, summary.orders, summary.customers);
    // Indexing after the rows are in spares updating both indexes at each insert. A repeated email
    // would fail the build here.
    db.Execute(
        "CREATE UNIQUE INDEX customers_email ON customers (email);"
        "CREATE INDEX orders_ordered ON orders (ordered);");
    db.Execute("COMMIT");
  }
  // Runs after the block has closed the database, so the file is complete when it takes the place
  // of an older one.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw std::runtime_error("cannot move the new database into place at " + path);
  }
  struct stat status {};
  // If this fails, `file_bytes` stays 0 and the build still counts as done.
  if (::stat(path.c_str(), &status) == 0)
    summary.file_bytes = static_cast<uint64_t>(status.st_size);
  return summary;
}

}  // namespace zel_bench
