// Identifiers of the message table. Every text that the library shows or writes comes from it.
#pragma once

namespace zel::msg {

// Also the caption of the exception's message box.
constexpr unsigned kVersion = 101;
// Has one %s, filled with the error text.
constexpr unsigned kErrorFormat = 102;
constexpr unsigned kFileCauseFirst = 103;  // file-error cause n has text 103 + n (0 to 14)
// Shown as well, without the frame of text 102, when an exception has no text of its own.
constexpr unsigned kUnknownError = 118;
constexpr unsigned kUnsupported = 119;
constexpr unsigned kMemoryError = 120;
constexpr unsigned kWrongDatabaseType = 121;
constexpr unsigned kNoFields = 122;
constexpr unsigned kDeleteFieldNotFound = 123;
constexpr unsigned kRenameFieldNotFound = 124;
constexpr unsigned kDeleteIndexNotFound = 125;
constexpr unsigned kDeleteTableNoName = 126;
constexpr unsigned kDeleteTableNotFound = 127;
constexpr unsigned kRenameTableNoName = 128;
constexpr unsigned kRenameTableNotFound = 129;
constexpr unsigned kMoveToTableNotFound = 130;
constexpr unsigned kRecordsetWrongMode = 131;
constexpr unsigned kDeleteForeignKeyNotFound = 132;
constexpr unsigned kScriptError = 200;
// Takes two arguments: the file name, then the creator.
constexpr unsigned kHeaderTemplate = 201;
constexpr unsigned kCommentDatabaseName = 202;
constexpr unsigned kCommentUserName = 203;
constexpr unsigned kCommentPassword = 204;
constexpr unsigned kCommentServerName = 205;
constexpr unsigned kCommentTimeLimit = 206;
constexpr unsigned kCommentConnecting = 207;
constexpr unsigned kCommentDropDatabase = 211;
constexpr unsigned kCommentCreateDatabase = 212;
// One %s, set between backquotes; the next ID and 253 have the same form.
constexpr unsigned kCommentTableStructure = 220;
constexpr unsigned kCommentDumpingData = 221;
constexpr unsigned kEchoConnecting = 250;
constexpr unsigned kEchoDeletingDatabase = 251;
constexpr unsigned kEchoCreatingDatabase = 252;
constexpr unsigned kEchoCreatingTable = 253;
// Takes the file name, then the database.
constexpr unsigned kConnectionDescription = 300;

}  // namespace zel::msg
