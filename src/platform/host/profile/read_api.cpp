// The kernel32 profile reads: the file is found and opened here, the reading itself is the INI
// engine's.
#include "kernel/machine.h"
#include "profile/profile_file.h"
#include "profile/profile_reads.h"

using standin::Fail;
using namespace standin::profile;

namespace {

// ERROR_INVALID_DATA and ERROR_BAD_LENGTH, the two failures the struct read reports.
constexpr DWORD kErrorInvalidData = 13;
constexpr DWORD kErrorBadLength = 24;

}  // namespace

extern "C" DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                          LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  standin::InjectedFault("GetPrivateProfileStringW");
  ProfileFile profile;
  // A missing file still opens, as an empty document, so ReadString answers it with the default.
  // ReadUnopened serves only a failed open, such as a missing folder or a share conflict.
  if (!OpenProfile(lpFileName, ProfileAccess::Read, profile)) {
    return ReadUnopened(lpKeyName, lpDefault, lpReturnedString, nSize);
  }
  return ReadString(profile.file.document, lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize);
}

extern "C" DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                           LPCWSTR lpFileName) {
  standin::InjectedFault("GetPrivateProfileSectionW");
  // A null section or buffer is refused before the file is touched.
  if (lpAppName == nullptr || lpReturnedString == nullptr) return Fail(ERROR_INVALID_PARAMETER, 0u);
  ProfileFile profile;
  if (!OpenProfile(lpFileName, ProfileAccess::Read, profile)) return 0;
  // An existing file clears the last error, while a missing one keeps the 2 that OpenProfile set.
  if (profile.existed) SetLastError(ERROR_SUCCESS);
  return ListSection(profile.file.document, lpAppName, lpReturnedString, nSize, true);
}

extern "C" DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  standin::InjectedFault("GetPrivateProfileSectionNamesW");
  ProfileFile profile;
  if (!OpenProfile(lpFileName, ProfileAccess::Read, profile)) return 0;
  return ListSectionNames(profile.file.document, lpszReturnBuffer, nSize);
}

extern "C" UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  standin::InjectedFault("GetPrivateProfileIntW");
  ProfileFile profile;
  // A failed open answers the default as an unsigned value, so -1 comes back as 4294967295.
  if (!OpenProfile(lpFileName, ProfileAccess::Read, profile)) return static_cast<UINT>(nDefault);
  return ReadInteger(profile.file.document, lpAppName, lpKeyName, nDefault);
}

extern "C" BOOL GetPrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPVOID lpStruct, UINT uSizeStruct,
                                         LPCWSTR szFile) {
  standin::InjectedFault("GetPrivateProfileStructW");
  ProfileFile profile;
  // A null section or key fails before opening, without setting a last error here.
  if (lpszSection == nullptr || lpszKey == nullptr || !OpenProfile(szFile, ProfileAccess::Read, profile)) return FALSE;
  // A bad length and bad data become FALSE with errors 24 and 13; a successful read answers TRUE.
  switch (ReadStruct(profile.file.document, lpszSection, lpszKey, lpStruct, uSizeStruct)) {
    case StructRead::BadLength:
      return Fail(kErrorBadLength, FALSE);
    case StructRead::InvalidData:
      return Fail(kErrorInvalidData, FALSE);
    case StructRead::Read:
      break;
  }
  return TRUE;
}
