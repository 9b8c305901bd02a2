// A file's DACL carried as bytes in its binary layout, with its protection: read from a handle, set
// on one, and checked when it comes back from where it was kept (a backup set's manifest).
#pragma once

#include <string>

#include "platform/win32.h"
#include "runtime/result.h"

namespace fsutil {

// A protected list takes nothing from the folder above. Set again without its protection (or put on
// a new file without it) it would take the folder's inheritable entries, which below Program Files
// let every user read.
struct AccessList {
  // Empty when the file has none.
  std::string bytes;
  bool isProtected = false;
};

// The DACL of what the handle holds (opened with READ_CONTROL), copied in its binary layout, and
// its protection.
runtime::Result ReadAccessList(HANDLE handle, AccessList& list);
// The same from what GetSecurityInfo answered: the descriptor and the DACL inside it (null for none).
runtime::Result AccessListOf(PSECURITY_DESCRIPTOR descriptor, PACL dacl, AccessList& list);

// Sets the DACL of what the handle holds (opened with WRITE_DAC), with the protection flag given
// (PROTECTED_ or UNPROTECTED_DACL_SECURITY_INFORMATION, or none).
runtime::Result SetAccessList(HANDLE handle, PACL list, SECURITY_INFORMATION protection = 0);
// The same for a list in its binary layout, protected or not as it says; an empty one leaves the
// DACL as it is.
runtime::Result SetAccessList(HANDLE handle, const AccessList& list);

// Whether the bytes are one DACL as ReadAccessList copies it, or none: a valid list (of a revision
// the system knows, which IsValidAcl checks) whose stated size is the bytes' length.
bool IsWholeAccessList(const std::string& bytes);

}  // namespace fsutil
