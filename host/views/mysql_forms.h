// The MySQL forms in which the view reader keeps SQLite's meaning: a text as its bytes, a text
// under the binary collation of its character set, a text with only its ASCII letters changed
// in case, an integer taken as signed, as DECIMAL or cut as SQLite cuts it; and the alias that
// names an item. Each takes the item it wraps and gives the wrapping item; none sets the text
// as written (Text), which only what stands in the statement carries.
#pragma once

#include <memory>
#include <string>

#include "host/views/view_constructs.h"
#include "platform/text.h"
#include "query/select_item.h"

// `operand` AS the quoted `alias`; `written` is the text as the statement has it.
std::unique_ptr<SelectItem> AliasItem(std::unique_ptr<SelectItem> operand, const ZelString& alias,
                                      const ZelString& written);

// MySQL's text of `item` as a binary string: its bytes, compared byte by byte.
std::unique_ptr<SelectItem> AsBytes(std::unique_ptr<SelectItem> item);

// `item` under the binary collation of `charset` (utf8mb4_bin, else utf8_bin), for LIKE and
// INSTR, which work on characters.
std::unique_ptr<SelectItem> UnderBinaryCollation(std::unique_ptr<SelectItem> item,
                                                 const std::string& charset);

// The text with its ASCII letters lowered (`lower`) or raised, and no other: SQLite's lower()
// and upper(). MySQL's REPLACE matches case-sensitively: one per letter.
std::unique_ptr<SelectItem> AsciiCaseChanged(std::unique_ptr<SelectItem> item, bool lower);

// An operand of arithmetic of the kind `value`, taken as signed when it is UNSIGNED (MySQL
// computes with unsigned operands unsigned and stops where the result is below 0, SQLite's
// integers are signed); `value` then says signed. Any other item comes back as it is.
std::unique_ptr<SelectItem> AsSigned(std::unique_ptr<SelectItem> item, ZelViewValue& value);

// `item` computed as DECIMAL(65,0), where SQLite goes on past 64 bits in reals.
std::unique_ptr<SelectItem> AsDecimal(std::unique_ptr<SelectItem> item);

// A number cut to an integer as SQLite's CAST(x AS INTEGER) does: the fraction cut off, not
// rounded.
std::unique_ptr<SelectItem> AsInteger(std::unique_ptr<SelectItem> item);
