#include "script/mysql_database_connection.h"

#include <iterator>
#include <new>
#include <optional>
#include <vector>

#include "frame/exception.h"
#include "frame/message_ids.h"
#include "platform/host_app.h"
#include "script/mysqli_compat_block.h"
#include "script/statement_framing.h"

namespace {

// The tabs that indent a block by `indent` levels; none for 0 or less.
ZelString Tabs(int indent) {
  return ZelString(indent > 0 ? static_cast<size_t>(indent) : 0, u'\t');
}

// The server's error text as the script echoes it: HTML-escaped, since it may quote values.
constexpr const char16_t* kEscapedServerError =
    u"htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8')";

// The PHP line, one tab in, that echoes the script's error prefix and the server's error text.
ZelString ErrorEchoLine() {
  ZelString line = u"\techo '";
  line += zel::PhpString(LoadMessageText(zel::msg::kScriptError));
  line += u" '.";
  line += kEscapedServerError;
  line += u";";
  return line;
}

}  // namespace

// UTF-16 text of a block converted to UTF-8 in chunks and appended to the file's buffer, byte
// for byte as one ToUtf8 of the whole block: a high surrogate that ends a chunk waits for the
// next one, with which it may form a pair. As a sink it takes the pieces of a query, each
// through the PHP string rule, or as they are for plain SQL.
class CZelMySQLPHPDatabaseConnection::BlockWriter final : public zel::StatementSink {
 public:
  // `quote_pieces`: whether Put quotes its pieces for PHP (the script) or takes them as they
  // are (plain SQL).
  BlockWriter(CZelFile& file, bool quote_pieces) : file_(file), quote_pieces_(quote_pieces) {}

  // Text of the block, as it is.
  void Text(ZelStringView text) { Take(text, false); }
  // A piece of the query, PHP-quoted unless plain.
  void Put(ZelStringView piece) override { Take(piece, quote_pieces_); }
  // The same for a piece in UTF-8, which goes into the file as it is, or PHP-quoted.
  void PutUtf8(std::string_view piece) override {
    if (!quote_pieces_) {
      Utf8(piece);
      return;
    }
    quoted_.clear();
    zel::AppendPhpStringUtf8(quoted_, piece);
    Utf8(quoted_);
  }
  // UTF-8 text of the block, as it is.
  void Utf8(std::string_view text) {
    Convert(true);
    file_.Append(text);
  }
  // Converts what is left and, when `flush`, writes the file's buffer out.
  void Finish(bool flush) {
    Convert(true);
    if (flush) file_.Flush();
  }

 private:
  static constexpr size_t kChunkUnits = 16384;

  void Take(ZelStringView text, bool quoted) {
    while (!text.empty()) {
      const ZelStringView chunk = text.substr(0, kChunkUnits);
      text.remove_prefix(chunk.size());
      if (quoted) {
        zel::AppendPhpString(units_, chunk);
      } else {
        units_.append(chunk);
      }
      if (units_.size() >= kChunkUnits) Convert(false);
    }
  }
  // Appends the UTF-8 of the waiting units to the file; unless `all`, a last high surrogate
  // keeps waiting.
  void Convert(bool all) {
    size_t count = units_.size();
    if (!all && count != 0 && units_[count - 1] >= 0xD800 && units_[count - 1] <= 0xDBFF) {
      --count;
    }
    if (count == 0) return;
    file_.Append(zel::ToUtf8(ZelStringView(units_).substr(0, count)));
    units_.erase(0, count);
  }

  CZelFile& file_;
  bool quote_pieces_;
  ZelString units_;     // converted when a chunk is full, and at the end
  std::string quoted_;  // a UTF-8 piece PHP-quoted
};

CZelMySQLPHPDatabaseConnection::~CZelMySQLPHPDatabaseConnection() {
  try {
    CloseFile();
  } catch (...) {
    // A destructor never throws; the file is closed all the same.
  }
}

void CZelMySQLPHPDatabaseConnection::Fail(const CZelFileError& error) {
  throw CZelMySQLPHPException(error);
}

void CZelMySQLPHPDatabaseConnection::Create(const ZelString& output_file_name,
                                            const ZelString& database_name,
                                            const ZelString& host_name, uint32_t port,
                                            const ZelString& user_name, const ZelString& password,
                                            int line_feed_windows, int backquotes, int comments,
                                            int create_new) {
  Recreate();

  // A script still open is finished first, with its own line feed, in either mode: its block
  // gets its "?>" and the next block its "<?php".
  CloseFile();

  output_file_name_ = output_file_name;
  database_name_ = database_name;
  host_name_ = host_name;
  port_ = port;
  user_name_ = user_name;
  password_ = password;
  backquotes_ = backquotes;
  line_feed_ = line_feed_windows != 0 ? u"\r\n" : u"\n";
  comments_ = comments;
  if (create_new != 0) {
    table_charset_clause_.clear();
    table_engine_clause_.clear();
  }

  try {
    if (create_new == 0) {
      file_.OpenForAppend(output_file_name_);
      return;
    }
    file_.Create(output_file_name_);
  } catch (const CZelFileError& error) {
    Fail(error);
  }
  if (plain_sql_ == 0) WriteHeader();
}

void CZelMySQLPHPDatabaseConnection::WriteHeader() {
  using zel::PhpString;
  const ZelString& lf = line_feed_;
  const bool c = comments_ != 0;
  auto note = [c](unsigned id) { return c ? LoadMessageText(id) : ZelString(); };

  WriteComment(zel::msg::kHeaderTemplate, output_file_name_, zel::GetAppName());
  WriteComment(zel::msg::kCommentTimeLimit);
  WriteLine(u"set_time_limit(120);" + lf);
  WriteLine(u"$dbName = '" + PhpString(database_name_) + u"';" +
            note(zel::msg::kCommentDatabaseName));
  WriteLine(u"$userName = '" + PhpString(user_name_) + u"';" + note(zel::msg::kCommentUserName));
  WriteLine(u"$userPass = '" + PhpString(password_) + u"';" + note(zel::msg::kCommentPassword));
  WriteLine(u"$hostName = '" +
            PhpString(host_name_ + u":" + zel::ToText(static_cast<int32_t>(port_))) + u"';" +
            note(zel::msg::kCommentServerName));
  WriteLine(u"");
  WriteComment(zel::msg::kCommentConnecting);

  const ZelString error_echo = ErrorEchoLine();
  const ZelString lines[] = {
      u"echo '" + PhpString(LoadMessageText(zel::msg::kEchoConnecting)) + u"';",
      u"$dbConnect = mysql_connect($hostName, $userName, $userPass);",
      u"if (!$dbConnect)  {",
      error_echo,
      u"\texit;",
      u"}",
      u"if (!mysql_select_db($dbName, $dbConnect )) {",
      error_echo,
      u"\texit;",
      u"}",
  };
  ZelString block;
  for (const ZelString& line : lines) block += line + lf;
  WriteLine(block);
}

void CZelMySQLPHPDatabaseConnection::WriteLine(const ZelString& line) {
  if (plain_sql_ != 0) return;
  WriteBlock([&line](BlockWriter& block) { block.Text(line); });
}

void CZelMySQLPHPDatabaseConnection::WriteText(const std::function<void(BlockWriter&)>& write,
                                               bool quote_pieces, bool flush) {
  BlockWriter block(file_, quote_pieces);
  try {
    write(block);
    block.Finish(flush);
  } catch (const CZelFileError& error) {
    Fail(error);
  } catch (const std::bad_alloc&) {
    throw CZelMySQLPHPException(kErrMemory);
  }
}

void CZelMySQLPHPDatabaseConnection::WriteBlock(const std::function<void(BlockWriter&)>& write,
                                                bool flush) {
  WriteText(
      [&](BlockWriter& block) {
        if (php_tag_ == 0) {
          block.Text(u"<?php");
          block.Text(line_feed_);
          if (mysqli_compat_ != 0) {
            block.Text(zel::MysqliCompatBlock(line_feed_));
            block.Text(line_feed_);
            block.Text(line_feed_);
          }
        }
        write(block);
        block.Text(line_feed_);
      },
      true, flush);
  // Only a written "<?php" counts: after a failed write the next line opens the block again.
  php_tag_ = 1;
}

void CZelMySQLPHPDatabaseConnection::WritePlainStatement(ZelStringView text) {
  // The framing is chosen before the hook runs: a statement that cannot be framed writes
  // nothing at all.
  zel::StatementDelimiter(text);
  if (before_statement_) before_statement_();
  WriteText([&](BlockWriter& block) { zel::PutFramedStatement(text, line_feed_, block); }, false);
}

void CZelMySQLPHPDatabaseConnection::WriteStatement(
    const std::function<void(zel::StatementSink&)>& put_query, ZelStringView after_query,
    const ZelString& echo_text, int indent) {
  const ZelString prefix = Tabs(indent);
  WriteBlock([&](BlockWriter& block) {
    if (!echo_text.empty()) {
      block.Text(prefix + u"echo htmlspecialchars('" + zel::PhpString(echo_text) +
                 u"', ENT_QUOTES, 'UTF-8').'<BR>';" + line_feed_);
    }
    block.Text(prefix + u"if ( !mysql_query('");
    put_query(block);
    block.Text(u"'");
    block.Text(after_query);
    block.Text(u")) {" + line_feed_);
    block.Text(prefix + ErrorEchoLine() + line_feed_);
    block.Text(prefix + u"\tmysql_close(); exit;" + line_feed_);
    block.Text(prefix + u"}");
  });
}

void CZelMySQLPHPDatabaseConnection::WriteFormattedQuery(std::string_view query) {
  if (plain_sql_ != 0) {
    if (before_statement_) before_statement_();
    WriteText(
        [&](BlockWriter& block) {
          block.Utf8(query);
          block.Text(line_feed_);
        },
        false, false);
    return;
  }
  WriteBlock(
      [&](BlockWriter& block) {
        block.Text(u"if ( !mysql_query('");
        block.Utf8(query);
        block.Text(u"')) {" + line_feed_);
        block.Text(ErrorEchoLine() + line_feed_);
        block.Text(u"\tmysql_close(); exit;" + line_feed_);
        block.Text(u"}");
      },
      false);
}

void CZelMySQLPHPDatabaseConnection::WriteQuery(const ZelString& query, const ZelString& echo_text,
                                                int indent) {
  if (plain_sql_ != 0) {
    WritePlainStatement(query);
    return;
  }
  WriteStatement([&query](zel::StatementSink& sink) { sink.Put(query); }, u"", echo_text, indent);
}

void CZelMySQLPHPDatabaseConnection::WriteStreamedQuery(
    const std::function<void(zel::StatementSink&)>& put_query, const ZelString& echo_text,
    int indent) {
  if (plain_sql_ != 0) {
    if (before_statement_) before_statement_();
    WriteText(
        [&](BlockWriter& block) {
          zel::StreamedStatementFraming framing(block, line_feed_);
          put_query(framing);
          framing.Finish();
        },
        false);
    return;
  }
  WriteStatement(put_query, u"", echo_text, indent);
}

void CZelMySQLPHPDatabaseConnection::WriteQuery(const ZelString& query, const ZelString& table_type,
                                                const ZelString& char_set,
                                                const ZelString& echo_text, int indent) {
  if (plain_sql_ != 0) {
    // Fixed at conversion time: every server planned for knows both clauses.
    if (!char_set.empty()) {
      table_charset_clause_ = u" DEFAULT CHARSET=";
      table_charset_clause_ += char_set;
    }
    if (!table_type.empty()) table_engine_clause_ = u" ENGINE=InnoDB";
    ZelString text = query;
    text += table_charset_clause_;
    text += table_engine_clause_;
    WritePlainStatement(text);
    return;
  }
  const ZelString prefix = Tabs(indent);
  if (!char_set.empty()) {
    WriteLine(prefix + u"if ($bUseCharset)");
    WriteLine(prefix + u"\t$strTableCharset = ' DEFAULT CHARSET=" + zel::PhpString(char_set) +
              u"';");
    WriteLine(prefix + u"else");
    WriteLine(prefix + u"\t$strTableCharset = '';");
    WriteLine(u"");
  } else {
    // The clause of an earlier table carries over; before the first one the variable would be
    // undefined, which PHP reports as a warning into the page.
    WriteLine(prefix + u"if (!isset($strTableCharset)) $strTableCharset = '';");
  }
  if (!table_type.empty()) {
    // Every table type is written as InnoDB, the engine that keeps foreign keys.
    WriteLine(prefix + u"$strTableEngine = ' ENGINE=InnoDB';");
    WriteLine(u"");
  } else {
    WriteLine(prefix + u"if (!isset($strTableEngine)) $strTableEngine = '';");
  }
  WriteStatement([&query](zel::StatementSink& sink) { sink.Put(query); },
                 u".$strTableCharset.$strTableEngine.';'", echo_text, indent);
}

void CZelMySQLPHPDatabaseConnection::CloseFile() {
  if (!file_.IsOpen()) return;
  std::optional<CZelMySQLPHPException> failure;
  if (php_tag_ != 0 && plain_sql_ == 0) {
    try {
      WriteLine(u"?>" + line_feed_);
    } catch (const CZelMySQLPHPException& error) {
      failure = error;
    }
  }
  php_tag_ = 0;
  try {
    file_.Close();
  } catch (const CZelFileError& error) {
    if (!failure) failure = CZelMySQLPHPException(error);
  }
  if (failure) throw *failure;
}

ZelString CZelMySQLPHPDatabaseConnection::GetSpecialSymbols() const { return u"|'\"\\:/*<>"; }

void CZelMySQLPHPDatabaseConnection::SelectDB(const ZelString& name) {
  Recreate();
  if (plain_sql_ != 0) {
    database_name_ = name;
    return;
  }
  WriteQuery(u"USE " + zel::QuoteIdentifier(name, backquotes_) + u";", u"", 0);
  database_name_ = name;
}

void CZelMySQLPHPDatabaseConnection::DeleteDB(const ZelString& name, int /*option*/) {
  if (plain_sql_ != 0) return;
  WriteComment(zel::msg::kCommentDropDatabase);
  WriteLine(u"if (mysql_select_db($dbName))");
  WriteLine(u"{");
  WriteQuery(u"DROP DATABASE IF EXISTS " + zel::QuoteIdentifier(name, backquotes_) + u";",
             LoadMessageText(zel::msg::kEchoDeletingDatabase), 1);
  WriteLine(u"}");
  WriteLine(u"");
}

void CZelMySQLPHPDatabaseConnection::NewDB(const ZelString& name) {
  Recreate();
  if (plain_sql_ != 0) return;
  const ZelString quoted = zel::QuoteIdentifier(name, backquotes_);
  WriteComment(zel::msg::kCommentCreateDatabase);
  WriteLine(u"if (!mysql_select_db($dbName))");
  WriteLine(u"{");
  WriteQuery(u"CREATE DATABASE " + quoted + u";", LoadMessageText(zel::msg::kEchoCreatingDatabase),
             1);
  WriteLine(u"}");
  WriteLine(u"");
  WriteQuery(u"USE " + quoted + u";", u"", 0);
  WriteLine(u"");

  // The server version, read when the script runs.
  ZelString probe_error = u"\techo 'Error: '.";
  probe_error += kEscapedServerError;
  probe_error += u";";
  const ZelString probe[] = {
      u"if ( !($result = mysql_query('SHOW VARIABLES LIKE \\'version\\';')) ) {",
      probe_error,
      u"\tmysql_close(); exit;",
      u"}",
      u"",
      u"if ( !( $row = mysql_fetch_row( $result ) ) ) {",
      probe_error,
      u"\tmysql_close(); exit;",
      u"}",
      u"",
      u"$strVersion = $row[1];",
      u"mysql_free_result( $result );",
      u"",
      u"sscanf( $strVersion, '%d.%d.%d', $nVersion1, $nVersion2, $nVersion3 );",
      u"",
      // ENGINE from 4.1.2 and 4.0.18 on, TYPE before.
      u"if ( ($nVersion1 > 4) || ",
      u"   ( ($nVersion1 == 4) && ($nVersion2 > 1) ) ||",
      u"   ( ($nVersion1 == 4) && ($nVersion2 == 1) && ($nVersion3 >= 2) ) ||",
      u"   ( ($nVersion1 == 4) && ($nVersion2 == 0) && ($nVersion3 >= 18) ) )",
      u"\t$strEngine = 'ENGINE';",
      u"else",
      u"\t$strEngine = 'TYPE';",
      u"",
      // Character sets from 4.1 on.
      u"if ( ($nVersion1 > 4) || ",
      u"   ( ($nVersion1 == 4) && ($nVersion2 >= 1) ) )",
      u"\t$bUseCharset = 1;",
      u"else",
      u"\t$bUseCharset = 0;",
  };
  for (const ZelString& line : probe) WriteLine(line);
}

int CZelMySQLPHPDatabaseConnection::ExistDB(const ZelString& /*name*/) const {
  return CZelFile::Exists(output_file_name_) ? 1 : 0;
}

void CZelMySQLPHPDatabaseConnection::Recreate() {
  database_info_.reset();
  database_info_ = std::make_unique<CZelMySQLPHPDatabaseInfo>();
  database_info_->SetGarbageSymbols(GetSpecialSymbols());
  database_info_->SetGarbageReplace(u"_");
}

CZelDatabaseInfo* CZelMySQLPHPDatabaseConnection::GetDatabaseInfo(int /*option1*/,
                                                                  int /*option2*/) {
  if (database_info_ == nullptr) Recreate();
  static const char16_t* const kCharSets[] = {
      u"armscii8", u"ascii",   u"big5",   u"binary", u"cp1250", u"cp1251",  u"cp1256",
      u"cp1257",   u"cp850",   u"cp852",  u"cp866",  u"dec8",   u"euckr",   u"gb2312",
      u"gbk",      u"geostd8", u"greek",  u"hebrew", u"hp8",    u"keybcs2", u"koi8r",
      u"koi8u",    u"latin1",  u"latin2", u"latin5", u"latin7", u"macce",   u"macroman",
      u"sjis",     u"swe7",    u"tis620", u"ucs2",   u"ujis",   u"utf8",
  };
  std::vector<ZelString>& char_sets = database_info_->GetSupportedCharSets();
  char_sets.assign(std::begin(kCharSets), std::end(kCharSets));
  return database_info_.get();
}

CZelDatabaseConnectionInfo* CZelMySQLPHPDatabaseConnection::GetDatabaseConnectionInfo() {
  settings_.reset();
  auto settings = std::make_unique<CZelMySQLPHPDatabaseConnectionInfo>();
  settings->SetDatabaseName(database_name_);
  settings->SetUserName(user_name_);
  settings->SetUserPass(password_);
  settings->SetOutputFileName(output_file_name_);
  settings->SetInsertComments(comments_);
  settings->SetLineFeedWindows(line_feed_ == u"\r\n" ? 1 : 0);
  settings->SetVersionNew(backquotes_);
  settings->SetHostName(host_name_);
  settings->SetHostPort(static_cast<int>(port_));
  settings_ = std::move(settings);
  return settings_.get();
}
