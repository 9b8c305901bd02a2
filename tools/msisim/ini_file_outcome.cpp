/*
 * Turns an INI file's record into a state with its reason, and into a grant phrase. StateOf tests
 * its cases in a fixed order, and the first that holds wins.
 */
#include "ini_file_outcome.h"

#include <algorithm>

#include "win32_error_names.h"

namespace msisim {

IniFileState StateOf(const IniFileRecord& file) {
  if (file.refused) return {"left alone", "refused: " + *file.refused};
  if (file.saveError) return {"left alone", "its changes could not be saved, error " + NamedError(*file.saveError)};
  bool everyChangeRefused =
      file.written.empty() && file.kept.empty() && !file.failed.empty() &&
      std::all_of(file.failed.begin(), file.failed.end(), [](const KeyOutcome& key) { return key.error.has_value(); });
  // The list is non-empty and every entry has an error, so front() has one.
  if (everyChangeRefused) {
    return {"left alone", "every change was refused, error " + NamedError(*file.failed.front().error)};
  }
  // Nothing was written or removed, keys were kept as they stood, and no new file was made.
  if (file.written.empty() && file.sectionsRemoved.empty() && !file.kept.empty() && !file.createdUnicode) {
    return {"left alone", "it kept every key of its own"};
  }
  if (file.createdUnicode) return {"created", "as UTF-16"};
  return {"changed", "or created: the log tells of a new UTF-16 file only"};
}

std::string GrantOf(const IniFileRecord& file) {
  switch (file.grant) {
    case IniFileRecord::Grant::kGranted:
      return "GENERIC_WRITE granted to every user";
    case IniFileRecord::Grant::kNotWritten:
      return "GENERIC_WRITE not granted: the file was not written";
    case IniFileRecord::Grant::kFailed:
      return "GENERIC_WRITE could not be granted, error " + (file.grantError ? NamedError(*file.grantError) : "");
    case IniFileRecord::Grant::kNotAsked:
      break;
  }
  // kNotAsked, and any value outside the cases, gives the empty string.
  return {};
}

}  // namespace msisim
