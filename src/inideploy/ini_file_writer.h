// Applies the File elements of a resolved description to the INI files they name.
#pragma once

#include <string>
#include <xercesc/dom/DOM.hpp>

#include "inideploy/backup_set.h"
#include "runtime/custom_action_session.h"

namespace inideploy {

// Writes every File in document order (a standalone language pack only the product INI file,
// and of it only the language sections) and returns the product INI file's path, empty when the
// description names none. Each file goes into the backup set before it changes; to rebuild, a
// file whose backup was taken is deleted first, one without a backup gets its keys written over it.
std::wstring WriteIniFiles(runtime::CustomActionSession& session, const xercesc::DOMDocument* document,
                           bool standaloneLanguagePack, BackupSet& backups, bool rebuild);

}  // namespace inideploy
