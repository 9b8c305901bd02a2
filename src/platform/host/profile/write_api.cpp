// The kernel32 profile writes. Each call reads the file, lets the INI engine apply its change to
// the parsed document and rewrites the whole file only when something changed.
#include <functional>

#include "kernel/machine.h"
#include "profile/profile_file.h"
#include "profile/profile_writes.h"

using standin::Fail;
using namespace standin::profile;

namespace {

// Opens the file for writing, applies the edit and saves when it changed the document.
BOOL Edit(LPCWSTR fileName, const std::function<bool(inifile::IniDocument&)>& edit) {
  ProfileFile profile;
  if (!OpenProfile(fileName, ProfileAccess::Write, profile)) return FALSE;
  // A write opens the file creating it, so even a change that finds nothing to remove leaves an
  // empty file where none was.
  if (!edit(profile.file.document) && profile.existed) return TRUE;
  return SaveProfile(profile) ? TRUE : FALSE;
}

// The all-null form only flushes a cache, which this implementation does not keep; it answers
// FALSE as kernel32 does, with the last error of opening the file.
BOOL Flush(LPCWSTR fileName) {
  ProfileFile profile;
  if (fileName != nullptr) OpenProfile(fileName, ProfileAccess::Write, profile);
  return FALSE;
}

}  // namespace

extern "C" BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  standin::InjectedFault("WritePrivateProfileStringW");
  if (lpAppName == nullptr && lpKeyName == nullptr && lpString == nullptr) return Flush(lpFileName);
  if (lpAppName == nullptr) return Fail(ERROR_FILE_NOT_FOUND, FALSE);
  return Edit(lpFileName,
              [&](inifile::IniDocument& document) { return WriteString(document, lpAppName, lpKeyName, lpString); });
}

extern "C" BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  standin::InjectedFault("WritePrivateProfileSectionW");
  if (lpAppName == nullptr && lpString == nullptr) return Flush(lpFileName);
  if (lpAppName == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return Edit(lpFileName, [&](inifile::IniDocument& document) { return WriteSection(document, lpAppName, lpString); });
}

extern "C" BOOL WritePrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPVOID lpStruct, UINT uSizeStruct,
                                           LPCWSTR szFile) {
  standin::InjectedFault("WritePrivateProfileStructW");
  if (lpszSection == nullptr && lpszKey == nullptr && lpStruct == nullptr) return Flush(szFile);
  if (lpszSection == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return Edit(szFile, [&](inifile::IniDocument& document) {
    return WriteStruct(document, lpszSection, lpszKey, lpStruct, uSizeStruct);
  });
}
