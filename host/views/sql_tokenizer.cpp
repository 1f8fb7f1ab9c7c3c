// SQLite's tokenizer rules: names start with a letter, "_" or any non-ASCII byte and go on
// with those, digits and "$"; a comment runs to the end of its line ("--") or to "*/" (or the
// end of the text); a number directly followed by a name character is malformed.
#include "host/views/sql_tokenizer.h"

#include <algorithm>
#include <cstdint>

#include "host/base/sentence_text.h"

namespace {

// Vertical tab is not in this set, so outside quotes and comments it reaches ReadOperator and is
// refused there.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The cast matters where char is signed: a byte such as 0xC3 would be negative there and never
// compare as 0x80 or above.
bool IsNameStart(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || u >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == '$'; }

char UpperHex(char c) { return (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c; }

// A short quotation of the text at `pos` for messages.
std::string Near(std::string_view sql, size_t pos) {
  // The position must not lie beyond the end of the text, or substr throws std::out_of_range;
  // fewer than 20 remaining bytes are fine.
  std::string_view rest = sql.substr(pos, 20);
  size_t line_end = rest.find_first_of("\r\n");
  if (line_end != std::string_view::npos) rest = rest.substr(0, line_end);
  // Do not cut a UTF-8 sequence in the middle.
  size_t cut = rest.size();
  // Steps back while the first byte left out is a UTF-8 continuation byte (10xxxxxx). With a
  // two-byte character at offsets 19 and 20, the cut moves from 20 to 19 and drops that character
  // whole. The size test keeps the index inside the text when nothing follows.
  while (cut > 0 && cut < sql.size() - pos &&
         (static_cast<unsigned char>(sql[pos + cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return Quoted(rest.substr(0, cut));
}

[[noreturn]] void Fail(const std::string& sentence) { throw CZelSqlReadError(sentence); }

// One forward pass over the text: Run skips blanks and comments, notes where a token begins, and
// lets ReadToken choose a reader by the first characters. Each reader starts with pos_ on the
// token's first byte and leaves it just past the last, which is how Run learns the end offset. The
// first error throws, so no partial list is returned.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view sql) : sql_(sql) {}

  std::vector<ZelSqlToken> Run() {
    std::vector<ZelSqlToken> tokens;
    while (true) {
      SkipSpaceAndComments();
      ZelSqlToken token;
      token.begin = pos_;
      // The list is closed by an empty token at the end of the text, whose kind stays at the
      // struct's default, so even blank input yields one token.
      if (pos_ >= sql_.size()) {
        token.end = pos_;
        tokens.push_back(token);
        return tokens;
      }
      ReadToken(token);
      token.end = pos_;
      tokens.push_back(std::move(token));
    }
  }

 private:
  // Looking ahead past the end gives '\0', which matches none of the characters tested for, so
  // callers need no bounds check of their own.
  char At(size_t offset) const { return pos_ + offset < sql_.size() ? sql_[pos_ + offset] : '\0'; }

  void SkipSpaceAndComments() {
    while (pos_ < sql_.size()) {
      char c = sql_[pos_];
      if (IsSpace(c)) {
        ++pos_;
      } else if (c == '-' && At(1) == '-') {
        while (pos_ < sql_.size() && sql_[pos_] != '\n') ++pos_;
      } else if (c == '/' && At(1) == '*') {
        size_t close = sql_.find("*/", pos_ + 2);
        pos_ = close == std::string_view::npos ? sql_.size() : close + 2;
      } else {
        return;
      }
    }
  }

  void ReadToken(ZelSqlToken& token) {
    char c = sql_[pos_];
    // Must be tested before names, because x also starts a name: x'41' would otherwise become the
    // name x and the string 41.
    if ((c == 'x' || c == 'X') && At(1) == '\'') {
      ReadBlob(token);
    } else if (IsNameStart(c)) {
      size_t start = pos_;
      while (pos_ < sql_.size() && IsNameChar(sql_[pos_])) ++pos_;
      token.kind = ZelSqlTokenKind::kName;
      token.text = std::string(sql_.substr(start, pos_ - start));
    } else if (IsDigit(c) || (c == '.' && IsDigit(At(1)))) {
      ReadNumber(token);
    } else if (c == '\'') {
      token.kind = ZelSqlTokenKind::kString;
      token.text = ReadQuoted('\'', "string literal");
    } else if (c == '"' || c == '`') {
      token.kind = ZelSqlTokenKind::kQuotedName;
      // Backticks and double quotes give the same token kind; this flag keeps them apart for later
      // stages.
      token.double_quoted = c == '"';
      token.text = ReadQuoted(c, "quoted name");
    } else if (c == '[') {
      // The first "]" ends the name, as there is no doubling rule for brackets.
      size_t close = sql_.find(']', pos_ + 1);
      if (close == std::string_view::npos)
        Fail("The name in brackets at " + Near(sql_, pos_) + " is not closed.");
      token.kind = ZelSqlTokenKind::kQuotedName;
      token.text = std::string(sql_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
    } else if (c == '?' || c == ':' || c == '@' || c == '$' || c == '#') {
      Fail("The parameter at " + Near(sql_, pos_) + " cannot stand in a view.");
    } else {
      ReadOperator(token);
    }
  }

  // Text up to the closing quote `close`, a doubled `close` standing for one.
  std::string ReadQuoted(char close, const char* what) {
    size_t start = pos_;
    ++pos_;
    std::string value;
    while (true) {
      if (pos_ >= sql_.size())
        Fail(std::string("The ") + what + " at " + Near(sql_, start) + " is not closed.");
      char c = sql_[pos_++];
      if (c == close) {
        // pos_ is already past the quote just read, so this looks at the one after it: 'it''s'
        // gives it's.
        if (pos_ < sql_.size() && sql_[pos_] == close) {
          value += close;
          ++pos_;
          continue;
        }
        return value;
      }
      value += c;
    }
  }

  void ReadBlob(ZelSqlToken& token) {
    size_t start = pos_;
    pos_ += 2;
    std::string digits;
    while (pos_ < sql_.size() && sql_[pos_] != '\'') {
      if (!IsHexDigit(sql_[pos_]))
        Fail("The blob literal at " + Near(sql_, start) +
             " holds a character that is not a hexadecimal digit.");
      digits += UpperHex(sql_[pos_++]);
    }
    if (pos_ >= sql_.size()) Fail("The blob literal at " + Near(sql_, start) + " is not closed.");
    ++pos_;
    // Two digits make one byte; x'' passes with empty text.
    if (digits.size() % 2 != 0)
      Fail("The blob literal at " + Near(sql_, start) +
           " has an odd number of hexadecimal digits.");
    token.kind = ZelSqlTokenKind::kBlob;
    token.text = digits;
  }

  // Digits with single "_" separators between them (SQLite 3.46 and later).
  void ReadDigits(std::string& out, bool hex) {
    // Separators are dropped, so 1_000 gives 1000. In 1__0 the first "_" has no digit after it and
    // stops the loop; ReadNumber then refuses the number as malformed.
    while (pos_ < sql_.size()) {
      char c = sql_[pos_];
      if (hex ? IsHexDigit(c) : IsDigit(c)) {
        out += c;
        ++pos_;
      } else if (c == '_' && !out.empty() && (hex ? IsHexDigit(At(1)) : IsDigit(At(1)))) {
        ++pos_;
      } else {
        return;
      }
    }
  }

  void ReadNumber(ZelSqlToken& token) {
    size_t start = pos_;
    token.kind = ZelSqlTokenKind::kNumber;
    // Without a digit after the prefix, 0x is read as the decimal 0, and the x left over fails the
    // check at the end.
    if (sql_[pos_] == '0' && (At(1) == 'x' || At(1) == 'X') && IsHexDigit(At(2))) {
      pos_ += 2;
      std::string digits;
      ReadDigits(digits, true);
      size_t first = digits.find_first_not_of('0');
      // Leading zeros don't count towards the 16 digits that fill 64 bits. With that limit the
      // multiplication below cannot lose significant bits, and 0xFFFFFFFFFFFFFFFF becomes -1.
      if (first != std::string::npos && digits.size() - first > 16)
        Fail("The hexadecimal literal at " + Near(sql_, start) + " is too large.");
      uint64_t value = 0;
      for (char c : digits) {
        int digit = IsDigit(c) ? c - '0' : UpperHex(c) - 'A' + 10;
        value = value * 16 + static_cast<uint64_t>(digit);
      }
      // SQLite reads a hexadecimal literal as a 64-bit two's-complement integer.
      token.text = std::to_string(static_cast<int64_t>(value));
    } else {
      // Decimal numbers stay text and get no range check here; only separators go and the exponent
      // letter becomes lower case, so 1_0E+5 gives 10e+5.
      std::string text;
      ReadDigits(text, false);
      if (pos_ < sql_.size() && sql_[pos_] == '.') {
        text += '.';
        ++pos_;
        ReadDigits(text, false);
      }
      // The exponent is taken only if a digit follows, with or without a sign; in 1e the letter
      // stays unread and makes the number malformed.
      if ((At(0) == 'e' || At(0) == 'E') &&
          (IsDigit(At(1)) || ((At(1) == '+' || At(1) == '-') && IsDigit(At(2))))) {
        text += 'e';
        ++pos_;
        if (sql_[pos_] == '+' || sql_[pos_] == '-') text += sql_[pos_++];
        ReadDigits(text, false);
      }
      token.text = text;
    }
    if (pos_ < sql_.size() && IsNameChar(sql_[pos_]))
      Fail("The number at " + Near(sql_, start) + " is malformed.");
  }

  void ReadOperator(ZelSqlToken& token) {
    // The first match wins, so a longer operator must stand before its own prefixes: "->>" before
    // "->" before "-", or it would be split.
    static const char* const kOperators[] = {
        "->>", "||", "->", "==", "!=", "<>", "<=", ">=", "<<", ">>", "(", ")", ",",
        ".",   ";",  "+",  "-",  "*",  "/",  "%",  "=",  "<",  ">",  "&", "|", "~",
    };
    for (const char* op : kOperators) {
      std::string_view candidate(op);
      // substr shortens itself near the end of the text, so a longer candidate simply fails to
      // match there.
      if (sql_.substr(pos_, candidate.size()) == candidate) {
        token.kind = ZelSqlTokenKind::kOperator;
        token.text = std::string(candidate);
        pos_ += candidate.size();
        return;
      }
    }
    Fail("The character at " + Near(sql_, pos_) + " is not valid SQL.");
  }

  // Only a view: the caller's text must outlive this object.
  std::string_view sql_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<ZelSqlToken> TokenizeSql(std::string_view sql) { return Tokenizer(sql).Run(); }

// The token must come from this same text, since its offsets are used to cut out the quotation.
std::string SyntaxErrorAt(std::string_view sql, const ZelSqlToken& token) {
  if (token.kind == ZelSqlTokenKind::kEnd) return "The statement ends too early.";
  std::string_view text = sql.substr(token.begin, token.end - token.begin);
  // At most 40 bytes, not cutting a UTF-8 sequence; Quoted shows what the text holds.
  size_t cut = std::min<size_t>(text.size(), 40);
  // If the text was not shortened, cut equals its size and the loop does nothing.
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return "Syntax error near " + Quoted(text.substr(0, cut)) + ".";
}
