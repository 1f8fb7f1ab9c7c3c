/*
 * Turns the --min-server text into the oldest release per vendor and answers from it what a script
 * may rely on. Each yes-or-no answer, and the key prefix limit, compares both vendors with the
 * release that brought the feature, so the weaker of the two decides for the whole script.
 */
#include "host/mapping/server_floor.h"

#include <charconv>
#include <vector>

#include "host/base/ascii_case.h"

namespace {

// True when every vendor planned for is at least the release given for it.
bool AllFrom(const ZelServerFloor& floor, ZelServerVersion mysql, ZelServerVersion mariadb) {
  // A vendor that is not planned for passes its half, so it never holds a feature back. Versions
  // compare by major, then minor, then patch.
  return (!floor.mysql || *floor.mysql >= mysql) && (!floor.mariadb || *floor.mariadb >= mariadb);
}

// A part of a version: one to three ASCII digits, without a sign and without a leading zero
// ("0" itself is one).
bool IsVersionPart(std::string_view part) {
  // At most three digits keep each part at 999 or less, so the conversion to int cannot overflow.
  if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "5", "5.7" or "5.7.9": each part as IsVersionPart takes it.
std::optional<ZelServerVersion> ParseVersion(std::string_view text) {
  // Parts that are not given stay 0: "5.7" gives 5.7.0, which is below 5.7.9 and so gets the
  // smaller key prefix.
  int parts[3] = {0, 0, 0};
  size_t count = 0;
  while (true) {
    if (count == 3) return std::nullopt;
    size_t end = text.find('.');
    std::string_view part = text.substr(0, end);
    if (!IsVersionPart(part)) return std::nullopt;
    auto [stop, error] = std::from_chars(part.data(), part.data() + part.size(), parts[count]);
    if (error != std::errc() || stop != part.data() + part.size()) return std::nullopt;
    ++count;
    if (end == std::string_view::npos) break;
    // After "5." the rest is empty, which IsVersionPart refuses on the next round.
    text.remove_prefix(end + 1);
  }
  return ZelServerVersion{parts[0], parts[1], parts[2]};
}

}  // namespace

std::string ZelServerVersion::Text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

int ZelServerFloor::KeyPrefixBytes() const {
  return AllFrom(*this, {5, 7, 9}, {10, 2, 2}) ? 3072 : 767;
}

int ZelServerFloor::IndexBytes() const { return 3072; }

// False for the default floor: MariaDB 10.2.2 is late enough, but MySQL 5.7.9 is not.
bool ZelServerFloor::ChecksEnforced() const { return AllFrom(*this, {8, 0, 16}, {10, 2, 1}); }

bool ZelServerFloor::MultipleTriggersPerEvent() const {
  // Here MariaDB decides for the default floor: 10.2.2 falls just short of 10.2.3.
  return AllFrom(*this, {5, 7, 2}, {10, 2, 3});
}

bool ZelServerFloor::AutoIncrementPersisted() const {
  return AllFrom(*this, {8, 0, 0}, {10, 2, 4});
}

bool ZelServerFloor::DatetimeCurrentTimestamp() const {
  return AllFrom(*this, {5, 6, 5}, {10, 0, 1});
}

std::string ZelServerFloor::Text() const {
  std::string text;
  if (mysql) text = "MySQL " + mysql->Text();
  if (mariadb) {
    if (!text.empty()) text += " and ";
    text += "MariaDB " + mariadb->Text();
  }
  return text;
}

std::optional<ZelServerFloor> ParseServerFloor(std::string_view text) {
  ZelServerFloor floor;
  // A new floor starts with default versions. Left in place, they would make every item look like
  // a second one for its vendor and be refused.
  floor.mysql.reset();
  floor.mariadb.reset();
  if (text.empty()) return std::nullopt;
  while (true) {
    size_t end = text.find(',');
    std::string_view item = text.substr(0, end);
    size_t dash = item.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string vendor = AsciiLower(item.substr(0, dash));
    std::optional<ZelServerVersion> version = ParseVersion(item.substr(dash + 1));
    if (!version) return std::nullopt;
    // A repeated vendor, an unknown one and a release that is too old all end in the same refusal.
    // Blanks are not trimmed, so " mariadb" after a comma is unknown.
    if (vendor == "mysql" && !floor.mysql && *version >= kOldestMySQL) {
      floor.mysql = version;
    } else if (vendor == "mariadb" && !floor.mariadb && *version >= kOldestMariaDB) {
      floor.mariadb = version;
    } else {
      return std::nullopt;
    }
    if (end == std::string_view::npos) break;
    // A comma at the end leaves an empty item, which has no dash and is refused.
    text.remove_prefix(end + 1);
  }
  return floor;
}
