// A file's DACL carried as bytes in its binary layout: read from a handle, set on one, and checked
// when it comes back from where it was kept (a backup set's manifest).
#pragma once

#include <string>

#include "platform/win32.h"
#include "runtime/result.h"

namespace fsutil {

// The DACL of what the handle holds (opened with READ_CONTROL), copied in its binary layout; empty
// when it has none.
runtime::Result ReadAccessList(HANDLE handle, std::string& bytes);

// Sets the DACL of what the handle holds (opened with WRITE_DAC), with the protection flag given
// (PROTECTED_ or UNPROTECTED_DACL_SECURITY_INFORMATION, or none).
runtime::Result SetAccessList(HANDLE handle, PACL list, SECURITY_INFORMATION protection = 0);
// The same for a DACL in its binary layout; an empty one leaves the DACL as it is.
runtime::Result SetAccessList(HANDLE handle, const std::string& bytes);

// Whether the bytes are one DACL as ReadAccessList copies it, or none: a valid list (of a revision
// the system knows, which IsValidAcl checks) whose stated size is the bytes' length.
bool IsWholeAccessList(const std::string& bytes);

}  // namespace fsutil
