// MsiProcessMessage: the installer's log. Informational and error messages are kept per session, formatted
// from their record as the installer would write them into its verbose log, line by line.
#include "kernel/machine.h"
#include "msi/format.h"
#include "msi/handles.h"

extern "C" int MsiProcessMessage(MSIHANDLE hInstall, INSTALLMESSAGE eMessageType, MSIHANDLE hRecord) {
  standin::InjectedFault("MsiProcessMessage");
  auto session = standin::InstallerObjectAs<standin::Session>(hInstall);
  auto record = standin::InstallerObjectAs<standin::Record>(hRecord);
  if (!session || !record) return -1;
  // Only the type byte counts; the low bits carry button and icon flags for messages a user sees.
  // An error message goes into the log as well; without a user interface nobody answers it.
  unsigned long type = static_cast<unsigned long>(eMessageType) & 0xFF000000ul;
  if (type == INSTALLMESSAGE_INFO || type == INSTALLMESSAGE_ERROR) {
    session->AddMessage(standin::FormatRecord(*record, session.get()));
  }
  return 0;
}
