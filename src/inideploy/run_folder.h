// A run of the write action and its folder: the name the prepare action gives the run, checked
// wherever it comes back from CustomActionData, and the folder of that name that holds the run's
// backup set.
#pragma once

#include <string>
#include <string_view>

namespace inideploy {

// A run's name, "PlmIni-" and 32 random lowercase hexadecimal digits.
inline constexpr wchar_t kRunNamePrefix[] = L"PlmIni-";

// A new run's name; empty when no random number can be had.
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
