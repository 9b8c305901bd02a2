// Access checks of the acting account against the access lists of files and folders, and the
// security a new entry gets. On a machine without accounts every check passes and new entries get
// no security of their own, as one account that may do everything finds it.
#pragma once

#include <filesystem>

#include "security/accounts.h"
#include "security/dacl_store.h"

namespace standin {

// What of the desired rights (generic rights mapped to file rights) the token is granted on an
// entry with this security, as Windows' access check decides: first the mandatory label, which
// keeps a token of a lower integrity level from what its policy names (without a label, medium
// integrity and no writing up) unless it was granted already; then the owner is granted
// read-control and write-DAC; rights already granted (preGranted) stay; the entries are read in
// order and a denial of a right not granted yet refuses the whole request (a deny-only group
// counts there). The answer holds every desired right or is not the desired mask.
ACCESS_MASK MapFileRights(ACCESS_MASK rights);
bool AccessGranted(const Token& token, const ObjectSecurity& security, ACCESS_MASK desired, ACCESS_MASK preGranted = 0);

// ERROR_SUCCESS or ERROR_ACCESS_DENIED (recorded as a refusal) for the acting account on an
// existing entry: delete is also granted by delete-child on its folder, reading attributes by
// listing its folder, as the file system grants them.
DWORD CheckAccess(const std::filesystem::path& host, ACCESS_MASK desired);
// Creating a file or a folder in a host folder: add-file or add-subdirectory on it.
DWORD CheckCreate(const std::filesystem::path& folder, bool newFolder);

// Gives an entry the acting account just created its owner (the token's default owner, or the
// one the descriptor names) and its access list: the descriptor's DACL, if any, with what its
// folder passes on unless the descriptor protects it; else what its folder passes on.
DWORD SecureNewEntry(const std::filesystem::path& host, const void* securityAttributes);

}  // namespace standin
