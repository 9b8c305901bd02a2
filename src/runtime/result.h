// The one answer of the library's fallible operations: success, or why not. A caller must look at
// it (the build fails on a dropped one); the action that gives up logs it in its " !=> " line.
#pragma once

#include <string>
#include <utility>

#include "platform/win32.h"

namespace runtime {

class [[nodiscard]] Result {
 public:
  // Success.
  Result() = default;

  // A Win32 error (ERROR_SUCCESS is a success), with what it was met on: a path, a name.
  static Result Win32(DWORD code, std::wstring context = {}) { return Result(code, std::move(context), {}); }
  // The calling thread's last error, for the call that has just failed: a failure even when the
  // call left no error behind, then the fallback.
  static Result LastErrorOr(DWORD fallback, std::wstring context = {}) {
    DWORD code = GetLastError();
    return Win32(code != ERROR_SUCCESS ? code : fallback, std::move(context));
  }
  static Result LastError(std::wstring context = {}) { return LastErrorOr(ERROR_FUNCTION_FAILED, std::move(context)); }
  // A COM-style answer: its Win32 error when it carries one (HRESULT_FROM_WIN32), else
  // ERROR_FUNCTION_FAILED; a success code is a success.
  static Result FromHResult(HRESULT hr, std::wstring context = {}) {
    if (SUCCEEDED(hr)) return {};
    DWORD code = HRESULT_FACILITY(hr) == FACILITY_WIN32 ? static_cast<DWORD>(HRESULT_CODE(hr)) : ERROR_FUNCTION_FAILED;
    return Win32(code, std::move(context));
  }
  // A failure in the words the log shows for it (the XML parser's line, column and message, what
  // the serializer met), over the Win32 error beneath it when one is known.
  static Result Described(std::wstring message, DWORD code = ERROR_INVALID_DATA) {
    return Result(code != ERROR_SUCCESS ? code : ERROR_INVALID_DATA, {}, std::move(message));
  }

  bool Ok() const { return code_ == ERROR_SUCCESS; }
  // ERROR_SUCCESS, or the Win32 error ("error %u" in the log).
  DWORD Code() const { return code_; }
  // What the failure was met on; empty when the caller's line names it itself.
  const std::wstring& Context() const { return context_; }
  // The words of a described failure; empty for a bare Win32 one.
  const std::wstring& Message() const { return message_; }

 private:
  Result(DWORD code, std::wstring context, std::wstring message)
      : code_(code), context_(std::move(context)), message_(std::move(message)) {}

  DWORD code_ = ERROR_SUCCESS;
  std::wstring context_;
  std::wstring message_;
};

}  // namespace runtime
