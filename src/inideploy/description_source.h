// Where the prepare action finds the IniFile description: a file in the document folder, else
// one in the source folder, else the description the library carries.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "inideploy/description_record.h"
#include "inideploy/trusted_source.h"
#include "runtime/custom_action_session.h"

namespace inideploy {

struct DescriptionKind {
  const wchar_t* documentProperty;
  const wchar_t* sourceProperty;
  const wchar_t* logLine;
  bool engineEdition;
};

// The engine edition when PELMOENGINE is exactly "1", else the full product.
const DescriptionKind& ChooseDescriptionKind(runtime::CustomActionSession& session);

// "inifile.xml", for the engine edition behind the value of JQ_TLA.
std::wstring DescriptionFileName(runtime::CustomActionSession& session, const DescriptionKind& kind);

struct LocatedDescription {
  // The file, or the resource the library carries it as ("resource 101"); empty when there is no
  // description anywhere.
  std::wstring path;
  bool foundInSourceFolder = false;
  // Run elevated, a description found in a folder, as read through the handle checked: what is
  // resolved and placed is these bytes, never the path read again.
  std::optional<SourceFile> checked;
  // The library's own description, when that is the one.
  std::optional<std::string> carried;
  // The descriptions passed over before the one taken (untrusted, unreadable, another product's or
  // version's), in the order they were looked at.
  std::vector<std::wstring> passedOver;
};

// The descriptions passed over, joined by " and " for a log line.
std::wstring PassedOverList(const std::vector<std::wstring>& passedOver);

// The description's bytes: the library's, the ones read through the checked handle, or the file's
// read now. On failure the error of reading it (ERROR_FILE_TOO_LARGE above fsutil::kLargestFileRead).
runtime::Result ReadDescription(const LocatedDescription& description, std::string& bytes);

// Looks at the first path, then in the source folder (the formatted-text value of the kind's
// source property), then takes the description the library carries (unless mayTakeCarried is false:
// then the answer names no description). A description at the first path is
// taken when it carries no placement record (an administrator's own) or one of the running
// product and version; one placed by another product or version (an earlier release's, left by
// an upgrade or a removal) is passed over for the package's own. Run elevated, a description that
// anyone but the trusted accounts could have changed, or that cannot be opened, is passed over for
// the next (see trusted_source.h). Logs which description is loaded, from where, and why another
// was passed over.
LocatedDescription LocateDescription(runtime::CustomActionSession& session, const std::wstring& firstPath,
                                     const std::wstring& sourceFolderValue, const DescriptionPlacement& running,
                                     bool mayTakeCarried);

}  // namespace inideploy
