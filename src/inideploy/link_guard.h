// The write action may run as the system account. A user can plant a symbolic link or junction
// in their own data folder; followed with the system's rights, a write, a copy over or an access
// grant would land on a file of that user's choosing.
#pragma once

#include <string>

#include "runtime/custom_action_session.h"

namespace inideploy {

// True, with a " !=> " line, when the action runs as the system account and the file, or a folder
// on the way to it, is a symbolic link or a junction. As the installing user, the action can do
// nothing through a link that the user could not do alone, and nothing is refused.
bool RefusedThroughLink(runtime::CustomActionSession& session, const std::wstring& path);

}  // namespace inideploy
