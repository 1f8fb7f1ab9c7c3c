// The oldest MySQL and MariaDB servers that a script must run on (--min-server), and what
// those servers allow: the limits the mapping plans for and the statements that are written
// for them. The facts come from the vendors' manuals; each says where it changed.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

// A server release, "5.7.9": major, minor, patch.
struct ZelServerVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
  auto operator<=>(const ZelServerVersion&) const = default;
  // "5.7.9".
  std::string Text() const;
};

// The oldest MySQL and MariaDB that the script must run on, and what they allow. A vendor
// without a version is not planned for: its servers are not considered at all.
struct ZelServerFloor {
  std::optional<ZelServerVersion> mysql = ZelServerVersion{5, 7, 9};
  std::optional<ZelServerVersion> mariadb = ZelServerVersion{10, 2, 2};

  // InnoDB's limit of one index column in bytes: 3072 with the DYNAMIC row format and large
  // prefixes, which are the defaults from MySQL 5.7.9 and MariaDB 10.2.2 on; 767 before (the
  // COMPACT row format), so a utf8mb4 column indexed whole takes at most 191 characters there.
  int KeyPrefixBytes() const;
  // MySQL's limit of all columns of one index together in bytes: 3072 on every version planned
  // for (16 KB pages, the default).
  int IndexBytes() const;
  // CHECK constraints are enforced: MySQL 8.0.16 and MariaDB 10.2.1 on. Older servers parse a
  // CHECK (in CREATE TABLE and ALTER TABLE ... ADD CONSTRAINT) and ignore it.
  bool ChecksEnforced() const;
  // More than one trigger for one table, event and time (BEFORE INSERT twice): MySQL 5.7.2 and
  // MariaDB 10.2.3 on; older servers refuse the second one.
  bool MultipleTriggersPerEvent() const;
  // InnoDB keeps a table's AUTO_INCREMENT counter over a restart: MySQL 8.0 and MariaDB 10.2.4
  // on; older servers set it back to the largest value plus one when the server restarts.
  bool AutoIncrementPersisted() const;
  // DEFAULT CURRENT_TIMESTAMP on a DATETIME column: MySQL 5.6.5 and MariaDB 10.0.1 on (before,
  // only TIMESTAMP columns take it).
  bool DatetimeCurrentTimestamp() const;

  // The servers planned for, for sentences: "MySQL 5.7.9 and MariaDB 10.2.2", "MySQL 5.6.0".
  std::string Text() const;
};

// The oldest releases --min-server takes: MySQL 5.6 and MariaDB 10.0 (utf8mb4 and the
// limits above are known for them; older servers are not planned for).
inline constexpr ZelServerVersion kOldestMySQL{5, 6, 0};
inline constexpr ZelServerVersion kOldestMariaDB{10, 0, 0};

// Reads the value of --min-server: one or two items separated by commas, each a vendor
// ("mysql" or "mariadb", ASCII letter case ignored), a dash and a version of one to three whole
// numbers separated by dots, each of one to three ASCII digits without a sign or a leading zero
// ("mysql-5.6", "mariadb-10.2.2"; missing parts are 0, so "mysql-5.7" plans for every 5.7
// release). Each vendor at most once; a vendor not given is not planned for. nullopt when
// the text is not of this form or names a release older than kOldestMySQL or kOldestMariaDB.
std::optional<ZelServerFloor> ParseServerFloor(std::string_view text);
