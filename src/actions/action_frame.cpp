#include "actions/action_frame.h"

#include <exception>

#include "text/unicode.h"

namespace actions {

namespace {
void LogFailure(const wchar_t* actionName, const std::wstring& error) noexcept {
  try {
    runtime::TheSession().LogLine(L" !=> %s failed: %s", std::wstring(actionName), error);
  } catch (...) {
    // The log line itself could not be built; the result code still tells the installer.
  }
}
}  // namespace

UINT RunAction(MSIHANDLE hInstall, const wchar_t* actionName, ActionWork work) {
  runtime::CustomActionSession& session = runtime::TheSession();
  UINT result = ERROR_INSTALL_FAILURE;
  try {
    session.Begin(hInstall, actionName, kLogFileName);
    if (work != nullptr) work(session);
    result = session.FailsInstallation() ? ERROR_INSTALL_FAILURE : ERROR_SUCCESS;
  } catch (const std::exception& error) {
    LogFailure(actionName, unicode::FromUtf8(error.what()));
  } catch (...) {
    LogFailure(actionName, L"unknown exception");
  }
  // The next action, perhaps in another process, must find the log free to open or move aside.
  session.ReleaseLog();
  return result;
}

}  // namespace actions
