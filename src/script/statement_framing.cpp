#include "script/statement_framing.h"

#include "frame/exception.h"

namespace zel {

namespace {

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

// A blank or control character after "--" makes the two dashes a comment.
bool EndsDashes(char16_t c) { return c <= 0x20; }

[[noreturn]] void Unframeable() { throw CZelMySQLPHPException(kErrUnsupported); }

// True when `delimiter` stands at `pos` of the body followed by the delimiter itself: the
// text the client reads once the delimiter is appended.
bool DelimiterAt(ZelStringView body, ZelStringView delimiter, size_t pos) {
  for (size_t k = 0; k < delimiter.size(); ++k) {
    const size_t at = pos + k;
    const char16_t c = at < body.size() ? body[at] : delimiter[at - body.size()];
    if (c != delimiter[k]) return false;
  }
  return true;
}

// True when the line [begin, end) of the body, without its trailing blanks, ends with
// `delimiter`.
bool LineEndsWith(ZelStringView body, size_t begin, size_t end, ZelStringView delimiter) {
  while (end > begin && IsBlank(body[end - 1])) --end;
  return end - begin >= delimiter.size() &&
         body.substr(end - delimiter.size(), delimiter.size()) == delimiter;
}

// Checks what does not depend on the delimiter, in one reading: the body ends outside quotes
// and comments and holds no backslash outside quotes.
void CheckBody(ZelStringView body, bool backslash_in_backquotes) {
  StatementScanner scanner(backslash_in_backquotes);
  for (const char16_t c : body) {
    if (c == u'\\' && scanner.InCode()) Unframeable();
    scanner.Take(c);
  }
  if (!scanner.InCode()) Unframeable();
}

// True when `delimiter` frames the body in one reading: it stands nowhere outside quotes and
// comments before the end, and no line but the last ends with it.
bool Frames(ZelStringView body, ZelStringView delimiter, bool backslash_in_backquotes) {
  StatementScanner scanner(backslash_in_backquotes);
  size_t line_begin = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    const char16_t c = body[i];
    if (scanner.InCode() && DelimiterAt(body, delimiter, i)) return false;
    if (c == u'\n') {
      if (LineEndsWith(body, line_begin, i, delimiter)) return false;
      line_begin = i + 1;
    }
    scanner.Take(c);
  }
  return true;
}

}  // namespace

void StatementScanner::Take(char16_t c) {
  switch (state_) {
    case kDash:
      if (c == u'-') {
        state_ = kDashDash;
        return;
      }
      break;
    case kDashDash:
      if (c == u'-') return;  // the last two characters are dashes still
      if (EndsDashes(c)) {
        state_ = c == u'\n' ? kCode : kLineComment;
        return;
      }
      break;
    case kSlash:
      if (c == u'*') {
        state_ = kSlashStar;
        return;
      }
      break;
    case kSlashStar:
      state_ = c == u'!'   ? kCode
               : c == u'M' ? kSlashStarM
               : c == u'*' ? kBlockCommentStar
                           : kBlockComment;
      return;
    case kSlashStarM:
      state_ = c == u'!' ? kCode : c == u'*' ? kBlockCommentStar : kBlockComment;
      return;
    case kSingle:
      if (c == u'\\') state_ = kSingleEscape;
      if (c == u'\'') state_ = kCode;
      return;
    case kDouble:
      if (c == u'\\') state_ = kDoubleEscape;
      if (c == u'"') state_ = kCode;
      return;
    case kName:
      if (c == u'\\' && backslash_in_backquotes_) state_ = kNameEscape;
      if (c == u'`') state_ = kCode;
      return;
    case kSingleEscape:
      state_ = kSingle;
      return;
    case kDoubleEscape:
      state_ = kDouble;
      return;
    case kNameEscape:
      state_ = kName;
      return;
    case kLineComment:
      if (c == u'\n') state_ = kCode;
      return;
    case kBlockComment:
      if (c == u'*') state_ = kBlockCommentStar;
      return;
    case kBlockCommentStar:
      state_ = c == u'/' ? kCode : c == u'*' ? kBlockCommentStar : kBlockComment;
      return;
    case kCode:
      break;
  }
  // In code, or an opening that did not continue: `c` is read in code.
  switch (c) {
    case u'\'':
      state_ = kSingle;
      break;
    case u'"':
      state_ = kDouble;
      break;
    case u'`':
      state_ = kName;
      break;
    case u'#':
      state_ = kLineComment;
      break;
    case u'-':
      state_ = kDash;
      break;
    case u'/':
      state_ = kSlash;
      break;
    default:
      state_ = kCode;
      break;
  }
}

ZelStringView StatementBody(ZelStringView text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  if (end > 0 && text[end - 1] == u';') --end;
  return text.substr(0, end);
}

ZelString StatementDelimiter(ZelStringView text) {
  const ZelStringView body = StatementBody(text);
  bool empty = true;
  for (const char16_t c : body) {
    if (!IsBlank(c)) empty = false;
  }
  if (empty) Unframeable();
  CheckBody(body, true);
  CheckBody(body, false);

  auto fits = [body](ZelStringView delimiter) {
    return Frames(body, delimiter, true) && Frames(body, delimiter, false);
  };
  if (fits(u";")) return u";";
  // A delimiter longer than the body can stand in it only where the body's end and the
  // delimiter's start overlap, which no body does for all four characters at once.
  static constexpr char16_t kCharacters[] = {u';', u'$', u'/', u'@'};
  for (size_t length = 2; length <= body.size() + 2; ++length) {
    for (const char16_t c : kCharacters) {
      const ZelString delimiter(length, c);
      if (fits(delimiter)) return delimiter;
    }
  }
  Unframeable();
}

void PutFramedStatement(ZelStringView text, ZelStringView line_feed, StatementSink& out) {
  const ZelString delimiter = StatementDelimiter(text);
  const bool own = delimiter != u";";
  if (own) {
    out.Put(u"DELIMITER ");
    out.Put(delimiter);
    out.Put(line_feed);
  }
  out.Put(StatementBody(text));
  out.Put(delimiter);
  out.Put(line_feed);
  if (own) {
    out.Put(u"DELIMITER ;");
    out.Put(line_feed);
  }
}

ZelString FrameStatement(ZelStringView text, ZelStringView line_feed) {
  class TextSink final : public StatementSink {
   public:
    void Put(ZelStringView piece) override { text.append(piece); }
    ZelString text;
  } sink;
  PutFramedStatement(text, line_feed, sink);
  return std::move(sink.text);
}

StreamedStatementFraming::StreamedStatementFraming(StatementSink& out, ZelStringView line_feed)
    : out_(out), line_feed_(line_feed) {}

void StreamedStatementFraming::Pass(char16_t c) {
  if (c == u';' || c == u'\\') {
    if (client_.InCode() || server_.InCode()) Unframeable();
  }
  if (c == u'\n') {
    if (line_last_ == u';') Unframeable();
    line_last_ = 0;
  } else if (!IsBlank(c)) {
    line_last_ = c;
    body_empty_ = false;
  }
  client_.Take(c);
  server_.Take(c);
}

void StreamedStatementFraming::Release(ZelStringView held_here) {
  for (const char16_t c : held_) Pass(c);
  if (!held_.empty()) out_.Put(held_);
  held_.clear();
  for (const char16_t c : held_here) Pass(c);
}

void StreamedStatementFraming::Put(ZelStringView piece) {
  // The piece goes out whole at the end, but for a held tail [hold, end); what earlier pieces
  // held is held from the piece's start on.
  constexpr size_t kNone = ZelStringView::npos;
  size_t hold = held_.empty() ? kNone : 0;
  for (size_t i = 0; i < piece.size(); ++i) {
    const char16_t c = piece[i];
    if (IsBlank(c)) {
      if (hold == kNone) hold = i;
      continue;
    }
    if (hold != kNone) {
      Release(piece.substr(hold, i - hold));
      hold = kNone;
    }
    if (c == u';') {
      hold = i;  // perhaps the statement's own last ";"
      continue;
    }
    Pass(c);
  }
  const size_t end = hold == kNone ? piece.size() : hold;
  if (end != 0) out_.Put(piece.substr(0, end));
  if (hold != kNone) held_.append(piece.substr(hold));
}

void StreamedStatementFraming::Finish() {
  held_.clear();
  if (body_empty_ || !client_.InCode() || !server_.InCode()) Unframeable();
  out_.Put(u";");
  out_.Put(line_feed_);
}

}  // namespace zel
