// The write action may run as the system account or with an administrator's elevated token. A user
// can plant a symbolic link, a junction or a hard link in their own data folder or in a shared one
// (C:\ProgramData), or swap one in while the action runs; followed with rights the user lacks, a
// write, a copy over, a restore, a deletion or an access grant would land on a file of that user's
// choosing. So each file is opened once, checked on that handle, and used only through it.
#pragma once

#include <string>

#include "fsutil/target_file.h"
#include "runtime/custom_action_session.h"

namespace inideploy {

// Opens a file the action is to change, with the extra rights given (fsutil::TargetFile). Elevated
// (runtime::RunsElevated) it is opened as itself and checked; as a standard user the action can do
// nothing through a link that the user could not do alone, and links are followed as before.
fsutil::TargetFile OpenTarget(const std::wstring& path, DWORD extraAccess = 0);

// True, with a " !=> " line, when the file, or a folder on the way to it, is a link (any reparse
// point, whatever its tag: Wine reports a host's symbolic link with tag 0), the file has a second
// name (a hard link), or its handle holds something other than the path names.
bool RefusedThroughLink(runtime::CustomActionSession& session, const fsutil::TargetFile& target);

// Makes the folder and those missing above it (fsutil::CreateFolderPath), elevated one at a time
// with the link check on each, also on one just made. True, with a " !=> " line, when a folder on
// the way is a link or is reached through one: nothing is made there or below it. A folder that
// cannot be made for another reason is not refused here; the next open in it fails and says so.
bool RefusedFolderThroughLink(runtime::CustomActionSession& session, const std::wstring& folder);

}  // namespace inideploy
