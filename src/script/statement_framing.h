// The framing of statements in plain SQL text, read the same way by the `mariadb` client and by
// a line-based reader: a statement ends at the end of a line that ends with the current
// delimiter; the delimiter is ";" unless a line "DELIMITER x" between statements changed it.
// A statement is written as its text without trailing blanks and one trailing ";", then the
// delimiter and a line feed. The delimiter is ";" when the text holds no ";" outside quotes and
// comments and no line (inside a quoted string or name, or a comment) that ends with ";";
// otherwise the first of ";;", "$$", "//", "@@", ";;;", "$$$"... that meets both conditions,
// with "DELIMITER <d>" on its own line before the statement and "DELIMITER ;" after it.
//
// Quotes are ', " and backquotes, with backslash escapes inside ' and " (the session has no
// NO_BACKSLASH_ESCAPES; the client also takes a backslash as an escape inside backquotes, so
// both readings are checked); comments are "-- " (two dashes and a blank or control
// character), "#" to the end of the line, and "/* */" except "/*!" and "/*M!", whose content
// the client and the server take as statement text.
#pragma once

#include <cstdint>

#include "data/statement_buffer.h"
#include "platform/text.h"

namespace zel {

// The statement's text without its trailing blanks (space, tab, carriage return, line feed,
// vertical tab, form feed) and then without one trailing ";".
ZelStringView StatementBody(ZelStringView text);

// The delimiter that frames the statement `text` (";" when it can). Throws
// CZelMySQLPHPException kErrUnsupported when no delimiter can frame it: its body is empty, ends
// inside a quote or a comment, or holds a backslash outside quotes (a command of the client).
ZelString StatementDelimiter(ZelStringView text);

// Puts the framed statement into `out`: "DELIMITER <d>" and `line_feed` when the delimiter is
// not ";", the body, the delimiter and `line_feed`, then "DELIMITER ;" and `line_feed` when
// the delimiter is not ";". Throws as StatementDelimiter, before anything is put.
void PutFramedStatement(ZelStringView text, ZelStringView line_feed, StatementSink& out);
// The same as one text, for callers that write their own statements beside the library's.
ZelString FrameStatement(ZelStringView text, ZelStringView line_feed);

// The grammar of quotes and comments, followed one character at a time in the reading of
// the client or of the server (they differ only in backslashes inside backquotes).
class StatementScanner {
 public:
  explicit StatementScanner(bool backslash_escapes_in_backquotes)
      : backslash_in_backquotes_(backslash_escapes_in_backquotes) {}
  // True when the next character stands outside quotes and comments, unless it is a "-" or
  // "*" that continues a comment's opening (no delimiter starts with either).
  bool InCode() const { return state_ <= kSlash; }
  void Take(char16_t c);

 private:
  enum State : uint8_t {
    kCode,
    kDash,       // "-" in code
    kDashDash,   // "--" in code, a comment when a blank follows
    kSlash,      // "/" in code
    kSlashStar,  // "/*": a comment unless "!" or "M!" follows
    kSlashStarM,
    kSingle,
    kSingleEscape,
    kDouble,
    kDoubleEscape,
    kName,
    kNameEscape,
    kLineComment,
    kBlockComment,
    kBlockCommentStar,
  };
  State state_ = kCode;
  bool backslash_in_backquotes_;
};

// A statement framed with ";" while its pieces pass, for a text of any size in bounded memory:
// each piece goes on to `out` as it comes, except trailing blanks and a last ";", which are
// held back until more text follows them; Finish puts ";" and the line feed. Every character
// is checked on its way: a ";" outside quotes and comments that is not the last one, a line
// that ends with ";", or a backslash outside quotes throws CZelMySQLPHPException
// kErrUnsupported, and so does Finish for an empty body or one that ends inside a quote or a
// comment. Part of the text before a failure may have reached `out`.
class StreamedStatementFraming final : public StatementSink {
 public:
  StreamedStatementFraming(StatementSink& out, ZelStringView line_feed);

  void Put(ZelStringView piece) override;
  // Drops what is held back, checks the end and puts ";" and the line feed.
  void Finish();

 private:
  // Checks `c`, a character of the body, and moves both readings past it.
  void Pass(char16_t c);
  // Passes and puts what earlier pieces held back, then passes `held_here`, the part of the
  // current piece held back, which goes out with the rest of the piece.
  void Release(ZelStringView held_here);

  StatementSink& out_;
  ZelString line_feed_;
  StatementScanner client_{true};
  StatementScanner server_{false};
  ZelString held_;          // trailing blanks, or a ";" and the blanks after it
  char16_t line_last_ = 0;  // the last non-blank character of the current line
  bool body_empty_ = true;
};

}  // namespace zel
