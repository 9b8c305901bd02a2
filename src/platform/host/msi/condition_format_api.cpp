// MsiEvaluateConditionW and MsiFormatRecordW: the handle and buffer side of the two languages.
#include "kernel/machine.h"
#include "msi/buffer.h"
#include "msi/condition.h"
#include "msi/format.h"
#include "msi/handles.h"

extern "C" MSICONDITION MsiEvaluateConditionW(MSIHANDLE hInstall, LPCWSTR szCondition) {
  standin::InjectedFault("MsiEvaluateConditionW");
  auto session = standin::InstallerObjectAs<standin::Session>(hInstall);
  if (!session) return MSICONDITION_ERROR;
  if (szCondition == nullptr) return MSICONDITION_NONE;
  return standin::EvaluateCondition(szCondition, *session);
}

extern "C" UINT MsiFormatRecordW(MSIHANDLE hInstall, MSIHANDLE hRecord, LPWSTR szResultBuf, DWORD* pcchResultBuf) {
  standin::InjectedFault("MsiFormatRecordW");
  auto record = standin::InstallerObjectAs<standin::Record>(hRecord);
  if (!record) return ERROR_INVALID_HANDLE;
  auto session = standin::InstallerObjectAs<standin::Session>(hInstall);
  // A NUL that [~] puts into the text stays in it, as Windows hands it over: the length counts the
  // whole text and the caller's buffer gets what follows the NUL too.
  std::wstring text = standin::FormatRecord(*record, session.get());
  return standin::CopyToCallerBuffer(text, szResultBuf, pcchResultBuf);
}
