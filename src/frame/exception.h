// The one exception type of the library: a driver error code or a file-error cause, with its
// text from the message table. Thrown by value as CZelMySQLPHPException, caught as CZelException.
#pragma once

#include "platform/file.h"
#include "platform/text.h"

// Abstract interface through which the host handles failures of any driver.
class CZelException {
 public:
  virtual ~CZelException() = default;
  // Shows the error to the user, owned by the given window (none allowed).
  virtual void DoMessageBox(void* owner_window) const = 0;
  virtual int GetErrNumber() const = 0;
  virtual int GetErrCode() const = 0;
  virtual ZelString GetErrString() const = 0;
  virtual ZelString GetErrMessage() const = 0;
};

// Driver error codes.
enum ZelErrorCode : int {
  kErrUnknown = -100,
  kErrMemory = -3,  // a buffer could not be allocated, or a needed object is missing
  kErrUnsupported = 1,
  kErrWrongDatabaseType = 2,
  kErrMoveToTableNotFound = 3,
  kErrRecordsetWrongMode = 4,
  kErrNoFields = 5,
  kErrDeleteTableNoName = 6,
  kErrDeleteTableNotFound = 7,
  kErrRenameTableNoName = 8,
  kErrRenameTableNotFound = 9,
  kErrDeleteFieldNotFound = 16,
  kErrRenameFieldNotFound = 17,
  kErrDeleteIndexNotFound = 18,
  kErrDeleteForeignKeyNotFound = 19,
};

class CZelMySQLPHPException : public CZelException {
 public:
  // Code -100, "Unknown error.".
  CZelMySQLPHPException();
  // From a driver error code: error number := code, error code := -1, text of the code
  // (empty for a code without text).
  explicit CZelMySQLPHPException(int code);
  // From a file error: error code := its cause, error number := -1, text 103 + cause for
  // causes 0 to 14, else empty.
  explicit CZelMySQLPHPException(const CZelFileError& error);
  CZelMySQLPHPException(const CZelMySQLPHPException&) = default;
  CZelMySQLPHPException& operator=(const CZelMySQLPHPException&) = default;
  ~CZelMySQLPHPException() override = default;

  // Hands caption (the version text) and GetErrMessage to the message-box handler.
  void DoMessageBox(void* owner_window) const override;
  int GetErrNumber() const override { return error_number_; }
  int GetErrCode() const override { return error_code_; }
  ZelString GetErrString() const override { return error_text_; }
  // Text 102 filled with the error text; text 118 when the error text is empty.
  ZelString GetErrMessage() const override;

 private:
  int error_code_ = -1;
  int error_number_ = -1;
  ZelString error_text_;
};
