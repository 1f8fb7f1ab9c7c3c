// The connection of this driver. It reaches no server: it holds one UTF-8 PHP script into which
// every statement is written, wrapped in PHP that runs it on the user's web server, echoes
// progress and stops at the first failure; or, in plain SQL mode, the statements alone as plain
// SQL for a runner or the `mariadb` client. Also the database-level statements (select, create,
// drop) and the connection's settings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "data/statement_buffer.h"
#include "data/utf8_literal.h"
#include "frame/library.h"
#include "mysqltypes/mysql_database_info.h"
#include "platform/file.h"
#include "platform/text.h"
#include "script/database_connection.h"
#include "script/mysql_database_connection_info.h"
#include "script/script_quoting.h"

// Every write can throw CZelMySQLPHPException made from a file error (cause 6 when no script is
// open), or -3 when memory is short. Each write is in the file when it returns: a block is
// converted to UTF-8 piece by piece into the file's buffer, which is written out at its end.
// A write that fails may leave part of its block in the file. Used by one thread at a time.
class CZelMySQLPHPDatabaseConnection : public CZelDatabaseConnection {
 public:
  // Closed, empty settings, backquotes and comments on.
  CZelMySQLPHPDatabaseConnection() = default;
  CZelMySQLPHPDatabaseConnection(const CZelMySQLPHPDatabaseConnection&) = delete;
  CZelMySQLPHPDatabaseConnection& operator=(const CZelMySQLPHPDatabaseConnection&) = delete;
  // CloseFile (its failures are dropped: destructors never throw), then the owned objects.
  ~CZelMySQLPHPDatabaseConnection() override;

  // Opens the script. A script open before is closed first with its "?>". Then the arguments
  // are stored (the output file name also as the connection string); `line_feed_windows`
  // nonzero ends lines with carriage return and line feed, zero with line feed alone.
  // `create_new` nonzero creates the file (truncating one that exists, readable and writable
  // by its owner only: it holds the password) and writes the header; zero opens an existing
  // file at its end and writes nothing, the first line written then opens a new "<?php" block.
  // Throws CZelMySQLPHPException made from the file error when the file cannot be opened,
  // created or written; the stored settings remain and the file is not open. In plain SQL
  // mode no header is written, and `create_new` nonzero forgets the carried table clauses.
  void Create(const ZelString& output_file_name, const ZelString& database_name,
              const ZelString& host_name, uint32_t port, const ZelString& user_name,
              const ZelString& password, int line_feed_windows, int backquotes, int comments,
              int create_new);
  // Writes the line and the line feed, as UTF-8; "<?php" and a line feed first when this is
  // the first line since the file was opened. An empty line writes a blank line.
  void WriteLine(const ZelString& line);
  // Writes one statement in its wrapper: an echo line (only when `echo_text` is not empty),
  // then mysql_query of the query, which on failure echoes the error prefix (text 200) with the
  // server's error and ends the script. Every line starts with `indent` tabs. The query and the
  // echo text are placed between single quotes through the PHP string rule, and both the echo
  // text and the server's error go through htmlspecialchars when the script runs; the query
  // carries its own semicolon when it needs one. In plain SQL mode the query alone, framed;
  // throws CZelMySQLPHPException kErrUnsupported, writing nothing, when it cannot be framed.
  void WriteQuery(const ZelString& query, const ZelString& echo_text, int indent);
  // The same statement with its query handed over in pieces: `put_query` is called once with a
  // sink and puts the query's text into it, in order. Each piece goes into the script as it
  // comes, through the PHP string rule, so a query of any size is written in bounded memory.
  // What `put_query` throws reaches the caller; the statement is then incomplete in the file.
  // In plain SQL mode the pieces are framed with ";" as they pass
  // (zel::StreamedStatementFraming), which throws kErrUnsupported on a piece that would break
  // the framing.
  void WriteStreamedQuery(const std::function<void(zel::StatementSink&)>& put_query,
                          const ZelString& echo_text, int indent);
  // Where a query's text stands in the file: plain SQL text in plain SQL mode, else inside the
  // PHP string handed to mysql_query.
  zel::LiteralContext QueryContext() const {
    return plain_sql_ != 0 ? zel::LiteralContext::kSql : zel::LiteralContext::kPhpString;
  }
  // Writes the statement that WriteQuery writes for a query without echo text and indent, the
  // query given as UTF-8 already formatted for QueryContext() (data/utf8_literal.h), for writers
  // that build many statements of their own. The caller vouches for a query that plain SQL
  // frames with ";" as it stands: one line, ending with ";", with no other ";" and no backslash
  // outside quotes (an INSERT of literals). The bytes stay in the file's buffer until it is full:
  // CloseFile reports a failure to write them out.
  void WriteFormattedQuery(std::string_view query);
  // The table-creating wrapper: when `char_set` is not empty, lines that set $strTableCharset
  // to " DEFAULT CHARSET=" + `char_set` if the server version allows it; when `table_type` is
  // not empty, a line that sets $strTableEngine to " ENGINE=InnoDB" (whatever the type). An
  // empty one keeps the value an earlier table left, or gives '' to a variable not yet set
  // (one "if (!isset(...))" line each), so PHP warns of no undefined variable. Then
  // the wrapper as above, with both variables and the semicolon appended to the query when the
  // script runs: `query` must not end with a semicolon. In plain SQL mode the query followed
  // by " DEFAULT CHARSET=" + `char_set` and " ENGINE=InnoDB", fixed now; an empty one carries
  // the clause of the table before over (none before the first), then framed.
  void WriteQuery(const ZelString& query, const ZelString& table_type, const ZelString& char_set,
                  const ZelString& echo_text, int indent);
  // Writes "?>" and a blank line when a PHP block is open (not in plain SQL mode), then closes
  // the file. Nothing
  // happens when no file is open. The file is closed even when the last write fails.
  void CloseFile();
  // The script file, still owned by the connection, for callers that write bytes themselves.
  CZelFile* GetFile() { return &file_; }
  // Carriage return and line feed, or line feed alone, as chosen by Create.
  ZelString GetLineFeedChars() const { return line_feed_; }
  // The backquote flag: nonzero puts identifiers in backquotes (zel::QuoteIdentifier).
  int IsVer_3_23_6() const { return backquotes_; }
  // The comment flag: nonzero writes comment lines.
  int GetInsertComments() const { return comments_; }
  // Off by default. When on, every "<?php" that opens a block is followed by a PHP block that
  // defines the mysql_* functions over mysqli where they do not exist (PHP 7 and later), and
  // a blank line (see script/mysqli_compat_block.h). Takes effect from the next block opened.
  void SetMysqliCompat(int on) { mysqli_compat_ = on; }
  int GetMysqliCompat() const { return mysqli_compat_; }
  // Off by default (the script of PHP lines). When on, the file receives plain SQL for a
  // runner or the `mariadb` client: each statement as it is, in UTF-8, framed by
  // zel::PutFramedStatement (script/statement_framing.h), no PHP at all. Create then writes no
  // header and CloseFile no "?>"; WriteLine and WriteComment write nothing; SelectDB, NewDB and
  // DeleteDB write nothing but keep the connection's state as in PHP mode; echo texts and
  // indents are not written. Takes effect from the next write.
  void SetPlainSql(int on) { plain_sql_ = on; }
  int GetPlainSql() const { return plain_sql_; }
  // Plain SQL only: called just before each statement is written (before its DELIMITER line
  // too), so that the caller can write its own comment lines through GetFile() or move on to
  // another file. Empty by default; what it throws reaches the writer's caller.
  void SetBeforeStatement(std::function<void()> hook) { before_statement_ = std::move(hook); }

  // A comment text of the message table for this script: backslash-n sequences of the template
  // become the line feed, then the values (through zel::CommentValue) fill its %s.
  template <typename... Values>
  ZelString GetCommentText(unsigned id, const Values&... values) const {
    return zel::FormatComment(LoadMessageText(id), line_feed_, values...);
  }
  // Writes GetCommentText as one line when the comment flag is on; nothing otherwise.
  template <typename... Values>
  void WriteComment(unsigned id, const Values&... values) {
    if (comments_ != 0) WriteLine(GetCommentText(id, values...));
  }

  // The nine characters | ' " \ : / * < >.
  ZelString GetSpecialSymbols() const override;
  // Writes "USE" of the name (nothing in plain SQL mode) and makes it the connection's
  // database name.
  void SelectDB(const ZelString& name) override;
  // Writes the creation of the database when the one named in the header cannot be selected,
  // its selection, and the server version probe that sets $strEngine and $bUseCharset; in
  // plain SQL mode nothing (the runner creates and selects the database).
  void NewDB(const ZelString& name) override;
  // Writes the drop of the database when the one named in the header can be selected;
  // nothing in plain SQL mode (the runner decides the drop). `option` is not used.
  void DeleteDB(const ZelString& name, int option) override;
  // Nonzero when the output file exists; the name is not used.
  int ExistDB(const ZelString& name) const override;
  // The connection's database info (a CZelMySQLPHPDatabaseInfo), still owned by the
  // connection, with its supported character sets made anew: the 34 MySQL names from
  // "armscii8" to "utf8". On a connection on which neither Create, NewDB nor SelectDB has run
  // the database info is made first. Create, NewDB and SelectDB renew the database info and
  // so destroy the one returned before. The two numbers are not used.
  CZelDatabaseInfo* GetDatabaseInfo(int option1, int option2) override;
  // A new CZelMySQLPHPDatabaseConnectionInfo holding the connection's settings, still owned
  // by the connection; each call destroys the object of the call before.
  CZelDatabaseConnectionInfo* GetDatabaseConnectionInfo() override;
  // The output file name given to Create.
  ZelString GetConnectionString() const override { return output_file_name_; }

 protected:
  // Destroys the database info and makes a new default one whose garbage symbols are
  // GetSpecialSymbols and whose garbage replacement is "_".
  void Recreate();

 private:
  // A block of the script on its way into the file (defined in the source file).
  class BlockWriter;

  void WriteHeader();
  // Writes one block: "<?php" (and the mysqli block) first when no PHP block is open, the text
  // that `write` gives the writer, and the line feed. The block is open once this returns.
  void WriteBlock(const std::function<void(BlockWriter&)>& write, bool flush = true);
  // Runs `write` on a writer of the file and writes its text out, with the file's failures
  // turned into the driver's exception.
  // `flush`: the file's buffer is written out at the end, so that a failure is reported here.
  void WriteText(const std::function<void(BlockWriter&)>& write, bool quote_pieces,
                 bool flush = true);
  // Plain SQL: the hook, then the statement `text` framed.
  void WritePlainStatement(ZelStringView text);
  // The wrapper of WriteQuery around the query of `put_query` between single quotes, followed
  // by `after_query`: the PHP expression handed to mysql_query.
  void WriteStatement(const std::function<void(zel::StatementSink&)>& put_query,
                      ZelStringView after_query, const ZelString& echo_text, int indent);
  // Throws the driver exception for a file error.
  [[noreturn]] static void Fail(const CZelFileError& error);

  CZelFile file_;
  ZelString output_file_name_;
  ZelString host_name_;
  uint32_t port_ = 0;
  ZelString user_name_;
  ZelString password_;
  ZelString database_name_;
  ZelString line_feed_;
  int backquotes_ = 1;
  int comments_ = 1;
  int mysqli_compat_ = 0;
  int php_tag_ = 0;  // 1 once "<?php" has been written since the file was opened
  int plain_sql_ = 0;
  std::function<void()> before_statement_;
  // Plain SQL: the clauses the last table-creating WriteQuery gave, which an empty character
  // set or table type carries over (as the script's PHP variables do).
  ZelString table_charset_clause_;
  ZelString table_engine_clause_;
  std::unique_ptr<CZelMySQLPHPDatabaseConnectionInfo> settings_;
  std::unique_ptr<CZelMySQLPHPDatabaseInfo> database_info_;
};
