// The few whole-file operations of the INI deployment, and the name of a run's own folder.
#pragma once

#include <string>
#include <string_view>

#include "runtime/result.h"

namespace inideploy {

// Creates the file new (never one that is there, nor what a link there points at) and writes
// exactly these bytes; on failure the error of the step that failed, and no file is left.
runtime::Result WriteWholeFile(const std::wstring& path, std::string_view bytes);

// A new run's name, "PlmIni-" and 32 random hexadecimal digits; empty when no random number can be
// had.
std::wstring NewRunName();

// Whether the text is a run's name as NewRunName gives one, and nothing else: it comes from
// CustomActionData, which a user who controls the immediate phase chooses.
bool IsRunName(std::wstring_view name);

// The run's folder, which holds its backup set: the name in the temporary folder of the account
// the action runs as (the system account's own one when it runs as that account). The write
// action creates it new; its rollback and commit, run as the same account, find it there. Empty
// for a name that is not a run's, or without a temporary folder.
std::wstring RunFolder(const std::wstring& runName);

}  // namespace inideploy
