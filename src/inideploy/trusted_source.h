// The files an elevated prepare action reads to decide what is written: the description a former
// run placed in the installation, the one in the source folder and the administrator's deployment
// INI file. Elevated, it writes anywhere and grants every user access to what it writes, so such a
// file is used only when nobody but the trusted accounts (runtime/trust.h) could have put it there
// or changed it: neither the file nor any folder above it, up to the drive or share root. One that
// is there but cannot be opened is passed over as well. The check is made on handles, the folders
// are held so that they stay put, and the bytes are read through the handle checked. A standard
// user's installation writes only what that user may, and reads these files as it always did.
#pragma once

#include <optional>
#include <string>

#include "platform/win32.h"
#include "runtime/custom_action_session.h"
#include "runtime/result.h"

namespace inideploy {

struct SourceFile {
  // Success when `bytes` hold the file; otherwise the error of opening or reading it, or
  // ERROR_ACCESS_DENIED when it is refused.
  runtime::Result read;
  // When refused: who else may change it (a SID, as text) and what they may change, the file or a
  // folder above it, where it really is.
  std::wstring who;
  std::wstring changeable;
  std::string bytes;

  bool Refused() const { return !who.empty(); }
};

// When the action runs elevated, the file checked and read; nothing for a standard user's run.
std::optional<SourceFile> CheckedWhenElevated(const std::wstring& path);

// The " !=> " line that says why a source is passed over.
void LogPassingOver(runtime::CustomActionSession& session, const std::wstring& path, const SourceFile& source);

// A source's bytes: those read through the checked handle when there are some, else the file's,
// read now. On failure the error of the step that failed (ERROR_FILE_TOO_LARGE for a file above
// fsutil::kLargestFileRead, before anything is read).
runtime::Result ReadSource(const std::wstring& path, const std::optional<SourceFile>& checked, std::string& bytes);

}  // namespace inideploy
