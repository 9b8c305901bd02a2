// The folders of a Windows machine that matter to an installation, with the owners and access
// lists Windows gives them, and each user's profile.
#pragma once

namespace standin {

// Creates them on a machine with accounts, replacing the access lists of any already there.
void InstallShippedFolders();

}  // namespace standin
