/*
 * Turns driver error codes and file-error causes into an exception that carries its own text. The
 * constructors read that text at once, so GetErrMessage later fetches only the format around it,
 * and DoMessageBox shows the result under the version text.
 */
#include "frame/exception.h"

#include <array>
#include <utility>

#include "frame/library.h"
#include "frame/message_ids.h"
#include "platform/host_app.h"

namespace {

// (code, text ID) pairs searched in this order after -100 and -3.
constexpr std::array<std::pair<int, unsigned>, 13> kCodeTexts = {{
    {2, 121},
    {1, 119},
    {3, 130},
    {4, 131},
    {5, 122},
    {6, 126},
    {7, 127},
    {8, 128},
    {9, 129},
    {16, 123},
    {17, 124},
    {18, 125},
    {19, 132},
}};

ZelString TextOfCode(int code) {
  if (code == kErrUnknown) return LoadMessageText(zel::msg::kUnknownError);
  if (code == kErrMemory) return LoadMessageText(zel::msg::kMemoryError);
  for (const auto& [c, id] : kCodeTexts) {
    if (c == code) return LoadMessageText(id);
  }
  // Codes 10 to 15, for example, have no pair and end here; GetErrMessage then falls back to the
  // unknown-error text.
  return {};
}

}  // namespace

CZelMySQLPHPException::CZelMySQLPHPException() : CZelMySQLPHPException(kErrUnknown) {}

CZelMySQLPHPException::CZelMySQLPHPException(int code)
    : error_code_(-1), error_number_(code), error_text_(TextOfCode(code)) {}

CZelMySQLPHPException::CZelMySQLPHPException(const CZelFileError& error)
    : error_code_(error.cause), error_number_(-1) {
  // Both bounds keep the sum inside the file texts: cause 5 gives 103 + 5 = 108, while -1 would
  // wrap round to 102, the message format, and 15 would reach 118.
  if (error.cause >= 0 && error.cause <= 14) {
    error_text_ = LoadMessageText(zel::msg::kFileCauseFirst + static_cast<unsigned>(error.cause));
  }
}

void CZelMySQLPHPException::DoMessageBox(void* /*owner_window*/) const {
  zel::ShowMessageBox(ZelMySQLPHPGetVer(), GetErrMessage());
}

ZelString CZelMySQLPHPException::GetErrMessage() const {
  if (error_text_.empty()) return LoadMessageText(zel::msg::kUnknownError);
  return zel::Format(LoadMessageText(zel::msg::kErrorFormat), {error_text_});
}
