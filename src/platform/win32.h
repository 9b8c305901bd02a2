// The one platform boundary of the library. Library code includes this header and nothing else
// of the platform: it must stay free of platform conditionals of its own.
//
// On Windows it pulls in the SDK headers. Elsewhere it declares the same names, with the
// project's own types and constants written from the public documentation, and the host
// stand-in (src/platform/host) implements them. On the host wchar_t is UTF-32; the stand-in
// converts wherever text becomes bytes.
#pragma once

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// clang-format off
#include <msi.h>
#include <msiquery.h>
#include <aclapi.h>
#include <sddl.h>
#include <rpc.h>
#include <io.h>
// clang-format on

#else  // the host stand-in

#include <cstddef>
#include <cstdint>

#define WINAPI
// Sizes cFileName of WIN32_FIND_DATAW, so a terminated name found there has at most 259 characters
// before its terminator.
#define MAX_PATH 260

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using PULONG = ULONG*;
using PLONG = LONG*;
using LPDWORD = DWORD*;
using LPINT = int*;
using SIZE_T = std::size_t;
using ULONG_PTR = std::uintptr_t;
using HRESULT = std::int32_t;
using WCHAR = wchar_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPSTR = char*;
using LPCCH = const char*;
using LPCWCH = const wchar_t*;
using LPBOOL = BOOL*;
using LPVOID = void*;
using LPCVOID = const void*;
using HANDLE = void*;
using HMODULE = void*;
using HLOCAL = void*;
using HGLOBAL = void*;
using HRSRC = void*;
using LPCSTR = const char*;
using FARPROC = std::intptr_t (*)();
using MSIHANDLE = std::uint32_t;

// BOOL is a plain int, so a result is best tested against FALSE: any nonzero value counts as true,
// not only 1.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Win32 error codes.
constexpr DWORD ERROR_SUCCESS = 0;
// The calls declared as returning DWORD give these codes as their result. The BOOL calls return
// FALSE and leave the code for GetLastError.
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
// CreateWellKnownSid and GetTokenInformation give this after writing the size they need, so the
// caller can retry with a buffer that large.
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
constexpr DWORD ERROR_MORE_DATA = 234;
// OpenThreadToken reports this when the machine records no impersonation.
constexpr DWORD ERROR_NO_TOKEN = 1008;
constexpr DWORD ERROR_PRIVILEGE_NOT_HELD = 1314;
constexpr DWORD ERROR_BAD_LENGTH = 24;
constexpr DWORD ERROR_INSTALL_FAILURE = 1603;
constexpr DWORD ERROR_UNKNOWN_PRODUCT = 1605;
constexpr DWORD ERROR_UNKNOWN_PROPERTY = 1608;
constexpr DWORD ERROR_FUNCTION_FAILED = 1627;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_BAD_QUERY_SYNTAX = 1615;
// The bit pattern 0x80000000 read as an int, the most negative 32-bit value, which
// MsiRecordGetInteger gives for a field holding no integer.
constexpr int MSI_NULL_INTEGER = static_cast<int>(0x80000000U);
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
// A name led through a link where none may be followed.
constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;

constexpr HRESULT S_OK = 0;
// Maps a Win32 error into the FACILITY_WIN32 failure range. For example, ERROR_ACCESS_DENIED (5)
// becomes 0x80070005, which is negative as an int32, so FAILED holds. An input of 0 stays S_OK.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
  return error == 0 ? 0 : static_cast<HRESULT>((error & 0x0000FFFFu) | 0x80070000u);
}
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr int FACILITY_WIN32 = 7;
// For 0x80070005, HRESULT_FACILITY gives 7 (FACILITY_WIN32) and HRESULT_CODE gives back 5, the
// original error.
constexpr int HRESULT_FACILITY(HRESULT hr) { return (hr >> 16) & 0x1FFF; }
constexpr int HRESULT_CODE(HRESULT hr) { return hr & 0xFFFF; }

// Windows Installer.
enum MSIRUNMODE {
  // The run-mode queries MsiGetMode answers. Values run without a gap from 0 to 18, the reserved
  // ones included.
  MSIRUNMODE_ADMIN = 0,
  MSIRUNMODE_ADVERTISE = 1,
  MSIRUNMODE_MAINTENANCE = 2,
  MSIRUNMODE_ROLLBACKENABLED = 3,
  MSIRUNMODE_LOGENABLED = 4,
  MSIRUNMODE_OPERATIONS = 5,
  MSIRUNMODE_REBOOTATEND = 6,
  MSIRUNMODE_REBOOTNOW = 7,
  MSIRUNMODE_CABINET = 8,
  MSIRUNMODE_SOURCESHORTNAMES = 9,
  MSIRUNMODE_TARGETSHORTNAMES = 10,
  MSIRUNMODE_RESERVED11 = 11,
  MSIRUNMODE_WINDOWS9X = 12,
  MSIRUNMODE_ZAWENABLED = 13,
  MSIRUNMODE_RESERVED14 = 14,
  MSIRUNMODE_RESERVED15 = 15,
  MSIRUNMODE_SCHEDULED = 16,
  MSIRUNMODE_ROLLBACK = 17,
  MSIRUNMODE_COMMIT = 18,
};

enum MSICONDITION {
  // What MsiEvaluateConditionW returns. NONE is for an empty condition and ERROR for one that
  // cannot be parsed, so only TRUE means the condition holds.
  MSICONDITION_FALSE = 0,
  MSICONDITION_TRUE = 1,
  MSICONDITION_NONE = 2,
  MSICONDITION_ERROR = 3,
};

// Message types of MsiProcessMessage (the high byte of its type argument).
enum INSTALLMESSAGE : long {
  // The type sits in the high byte, leaving the low bits for MB_ flags. INSTALLMESSAGE_ERROR |
  // MB_ICONERROR is 0x01000010, a long that needs a cast back to INSTALLMESSAGE before
  // MsiProcessMessage takes it.
  INSTALLMESSAGE_FATALEXIT = 0x00000000L,
  INSTALLMESSAGE_ERROR = 0x01000000L,
  INSTALLMESSAGE_WARNING = 0x02000000L,
  INSTALLMESSAGE_USER = 0x03000000L,
  INSTALLMESSAGE_INFO = 0x04000000L,
};

// Buttons and icon of a message a user sees (the low bits of MsiProcessMessage's type).
constexpr long MB_OK = 0x00000000L;
constexpr long MB_ICONERROR = 0x00000010L;

enum INSTALLSTATE {
  // UNKNOWN is -1 and no state has the value 0, so tests should compare against a named state.
  INSTALLSTATE_UNKNOWN = -1,
  INSTALLSTATE_ADVERTISED = 1,
  INSTALLSTATE_ABSENT = 2,
  INSTALLSTATE_LOCAL = 3,
  INSTALLSTATE_SOURCE = 4,
  INSTALLSTATE_DEFAULT = 5,
};

// Files.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
// Share modes are bits that combine with |. The creation dispositions below are plain values from
// 1 to 5 and are passed one at a time.
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
// NORMAL means no other attribute is set; it has that meaning only on its own.
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
// CreateFileW on a folder opens it only with backup semantics.
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;
// CreateFileW opens a link under the name itself, not what it leads to.
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000u;
constexpr DWORD SYMBOLIC_LINK_FLAG_DIRECTORY = 0x1;
// GetFinalPathNameByHandleW: the normalised name with its drive letter.
constexpr DWORD FILE_NAME_NORMALIZED = 0x0;
constexpr DWORD VOLUME_NAME_DOS = 0x0;
// Reparse tags (WIN32_FIND_DATAW::dwReserved0 of a reparse point): junctions and symbolic links.
constexpr DWORD IO_REPARSE_TAG_MOUNT_POINT = 0xA0000003u;
constexpr DWORD IO_REPARSE_TAG_SYMLINK = 0xA000000Cu;
// GetFileAttributesW fails with every bit set. Compare against this before testing
// FILE_ATTRIBUTE_DIRECTORY or any other bit, or a missing path reads as a folder.
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
// GetFileSize returns this on failure, yet it is also a valid low half when lpFileSizeHigh is
// given. Only GetLastError tells the two apart then.
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
constexpr DWORD REPLACEFILE_IGNORE_MERGE_ERRORS = 0x2;
// Has the same bit pattern as GetCurrentProcess's pseudo handle. CreateFileW and FindFirstFileW
// return it on failure, not null.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

// A 64-bit count split in two halves: the full value is dwHighDateTime << 32 | dwLowDateTime.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  // The file size is nFileSizeHigh << 32 | nFileSizeLow. A high part of 1 and a low part of 16
  // give 4294967312 bytes.
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};

using BOOLEAN = BYTE;
// QuadPart overlays the two 32-bit halves. Which half LowPart aliases depends on the host's byte
// order, so QuadPart is the portable way to read the whole value.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  std::int64_t QuadPart;
};

// What GetFileInformationByHandleEx and SetFileInformationByHandle read and write.
enum FILE_INFO_BY_HANDLE_CLASS {
  // Each class pairs with the struct of the same stem below, and the buffer size passed must cover
  // that struct.
  FileBasicInfo = 0,
  FileStandardInfo = 1,
  FileRenameInfo = 3,
  FileDispositionInfo = 4,
  FileAttributeTagInfo = 9,
};
struct FILE_BASIC_INFO {
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  DWORD FileAttributes;
};
struct FILE_STANDARD_INFO {
  LARGE_INTEGER AllocationSize;
  LARGE_INTEGER EndOfFile;
  DWORD NumberOfLinks;
  BOOLEAN DeletePending;
  BOOLEAN Directory;
};
struct FILE_ATTRIBUTE_TAG_INFO {
  DWORD FileAttributes;
  DWORD ReparseTag;
};
// FileName runs past its one declared element for FileNameLength bytes. With the host's UTF-32
// WCHAR, a 5-character name is 20 bytes, and the buffer is offsetof(FILE_RENAME_INFO, FileName)
// plus that.
struct FILE_RENAME_INFO {
  BOOLEAN ReplaceIfExists;
  HANDLE RootDirectory;
  DWORD FileNameLength;  // in bytes
  WCHAR FileName[1];
};
struct FILE_DISPOSITION_INFO {
  // A nonzero value marks the file to be deleted when its last handle closes.
  BOOLEAN DeleteFile;
};

// Broken-down calendar time, which GetSystemTime fills in UTC.
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

// IsTextUnicode tests.
constexpr INT IS_TEXT_UNICODE_ASCII16 = 0x0001;
constexpr INT IS_TEXT_UNICODE_REVERSE_ASCII16 = 0x0010;
constexpr INT IS_TEXT_UNICODE_STATISTICS = 0x0002;
constexpr INT IS_TEXT_UNICODE_REVERSE_STATISTICS = 0x0020;
constexpr INT IS_TEXT_UNICODE_CONTROLS = 0x0004;
constexpr INT IS_TEXT_UNICODE_REVERSE_CONTROLS = 0x0040;
constexpr INT IS_TEXT_UNICODE_SIGNATURE = 0x0008;
constexpr INT IS_TEXT_UNICODE_REVERSE_SIGNATURE = 0x0080;
constexpr INT IS_TEXT_UNICODE_ILLEGAL_CHARS = 0x0100;
constexpr INT IS_TEXT_UNICODE_ODD_LENGTH = 0x0200;
constexpr INT IS_TEXT_UNICODE_NULL_BYTES = 0x1000;
// The four masks group the tests above by nibble. UNICODE_MASK covers 0x1 to 0x8 and REVERSE_MASK
// covers 0x10 to 0x80. NOT_UNICODE_MASK covers the illegal-character and odd-length bits, and
// NOT_ASCII_MASK the null-byte bit.
constexpr INT IS_TEXT_UNICODE_UNICODE_MASK = 0x000F;
constexpr INT IS_TEXT_UNICODE_REVERSE_MASK = 0x00F0;
constexpr INT IS_TEXT_UNICODE_NOT_UNICODE_MASK = 0x0F00;
constexpr INT IS_TEXT_UNICODE_NOT_ASCII_MASK = 0xF000;

// Module resources.
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
// FROM_ADDRESS makes GetModuleHandleExW read lpModuleName as an address inside the module.
// UNCHANGED_REFCOUNT leaves the module's reference count alone, so no FreeLibrary has to follow.
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;
// Carries a numeric resource id in a pointer's value. Id 101 becomes the pointer value 101, and
// IS_INTRESOURCE accepts it because no bit is set above the low 16.
inline LPCWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id)); }
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }

// Memory.
constexpr UINT LMEM_FIXED = 0x0000;
// LMEM_FIXED is the zero flag and makes LocalAlloc's handle the block's own address. That is how
// ConvertSidToStringSidW casts it straight to LPWSTR. ZEROINIT may be ORed in to zero the block.
constexpr UINT LMEM_ZEROINIT = 0x0040;

// Security.
using PSID = void*;
using PSECURITY_DESCRIPTOR = void*;
using SECURITY_INFORMATION = DWORD;
using ACCESS_MASK = DWORD;
// Declared without a body, so library code only ever holds an ACL by pointer.
struct ACL;
using PACL = ACL*;

// Access rights of files and folders (a folder's list, add-file and add-folder rights share the
// bits of read, write and append).
constexpr ACCESS_MASK FILE_READ_DATA = 0x1;
constexpr ACCESS_MASK FILE_LIST_DIRECTORY = 0x1;
constexpr ACCESS_MASK FILE_WRITE_DATA = 0x2;
constexpr ACCESS_MASK FILE_ADD_FILE = 0x2;
constexpr ACCESS_MASK FILE_APPEND_DATA = 0x4;
constexpr ACCESS_MASK FILE_ADD_SUBDIRECTORY = 0x4;
constexpr ACCESS_MASK FILE_READ_EA = 0x8;
constexpr ACCESS_MASK FILE_WRITE_EA = 0x10;
constexpr ACCESS_MASK FILE_EXECUTE = 0x20;
// On a folder, traverse shares the execute bit 0x20, just as list, add-file and add-folder share
// the bits of read, write and append.
constexpr ACCESS_MASK FILE_TRAVERSE = 0x20;
constexpr ACCESS_MASK FILE_DELETE_CHILD = 0x40;
constexpr ACCESS_MASK FILE_READ_ATTRIBUTES = 0x80;
constexpr ACCESS_MASK FILE_WRITE_ATTRIBUTES = 0x100;
constexpr ACCESS_MASK DELETE = 0x10000;
constexpr ACCESS_MASK READ_CONTROL = 0x20000;
constexpr ACCESS_MASK WRITE_DAC = 0x40000;
constexpr ACCESS_MASK WRITE_OWNER = 0x80000;
constexpr ACCESS_MASK SYNCHRONIZE = 0x100000;
// These are composites of the bits above. 0x120089 is SYNCHRONIZE, READ_CONTROL,
// FILE_READ_ATTRIBUTES, FILE_READ_EA and FILE_READ_DATA. Write takes the first two plus
// WRITE_DATA, APPEND_DATA, WRITE_EA and WRITE_ATTRIBUTES. Execute takes the first two plus
// READ_ATTRIBUTES and FILE_EXECUTE.
constexpr ACCESS_MASK FILE_GENERIC_READ = 0x120089;
constexpr ACCESS_MASK FILE_GENERIC_WRITE = 0x120116;
constexpr ACCESS_MASK FILE_GENERIC_EXECUTE = 0x1200A0;
// Every standard right from DELETE to SYNCHRONIZE (0x1F0000) plus all nine file bits (0x1FF).
constexpr ACCESS_MASK FILE_ALL_ACCESS = 0x1F01FF;

// An absolute security descriptor, as InitializeSecurityDescriptor makes it; the stand-in reads
// its owner and DACL when a file or folder is created with one.
struct SECURITY_DESCRIPTOR {
  // Owner, Group, Sacl and Dacl are real pointers, so what they lead to must outlive any call that
  // reads the descriptor.
  BYTE Revision;
  BYTE Sbz1;
  WORD Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
};
struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;
// SE_DACL_PRESENT says Dacl is meaningful. SE_DACL_PROTECTED keeps the object from taking entries
// passed on by its folder.
constexpr WORD SE_DACL_PRESENT = 0x4;
constexpr WORD SE_SACL_PRESENT = 0x10;
constexpr WORD SE_DACL_PROTECTED = 0x1000;
// A mandatory label (the only entry of a SACL the stand-in keeps): what a token of a lower
// integrity level than the label's may not do to the object.
constexpr BYTE SYSTEM_MANDATORY_LABEL_ACE_TYPE = 0x11;
// Policy bits that AddMandatoryAce takes; they combine, so 0x1 | 0x2 refuses both writes and reads
// from a lower level.
constexpr DWORD SYSTEM_MANDATORY_LABEL_NO_WRITE_UP = 0x1;
constexpr DWORD SYSTEM_MANDATORY_LABEL_NO_READ_UP = 0x2;

// Access tokens.
enum TOKEN_INFORMATION_CLASS {
  // GetTokenInformation answers exactly these five classes and fails any other with
  // ERROR_INVALID_PARAMETER.
  TokenUser = 1,
  TokenGroups = 2,
  TokenOwner = 4,
  TokenElevationType = 18,
  TokenElevation = 20,
};
// Default: no split token (the system account, a standard user, an administrator without UAC).
// Full and Limited: the two halves of an administrator's split token.
enum TOKEN_ELEVATION_TYPE {
  TokenElevationTypeDefault = 1,
  TokenElevationTypeFull = 2,
  TokenElevationTypeLimited = 3,
};
struct SID_AND_ATTRIBUTES {
  // From GetTokenInformation, Sid leads into the same buffer it filled, so it is valid only while
  // that buffer lives.
  PSID Sid;
  DWORD Attributes;
};
struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};
// Declared with one entry but holds GroupCount of them. GetTokenInformation sizes the fixed part
// as offsetof(TOKEN_GROUPS, Groups) plus GroupCount entries.
struct TOKEN_GROUPS {
  DWORD GroupCount;
  SID_AND_ATTRIBUTES Groups[1];
};
struct TOKEN_OWNER {
  PSID Owner;
};
struct TOKEN_ELEVATION {
  DWORD TokenIsElevated;
};
// OpenProcessToken and OpenThreadToken ignore the access they are asked for, so on the host this
// value has no effect.
constexpr DWORD TOKEN_QUERY = 0x8;
// GetTokenInformation marks enabled groups with ENABLED and deny-only ones with USE_FOR_DENY_ONLY.
// It adds OWNER to any group equal to the token's owner.
constexpr DWORD SE_GROUP_ENABLED = 0x4;
constexpr DWORD SE_GROUP_OWNER = 0x8;
constexpr DWORD SE_GROUP_USE_FOR_DENY_ONLY = 0x10;

enum SE_OBJECT_TYPE { SE_UNKNOWN_OBJECT_TYPE = 0, SE_FILE_OBJECT = 1 };
enum WELL_KNOWN_SID_TYPE {
  // Exactly the types WellKnownSid builds. A value outside these makes CreateWellKnownSid fail
  // with ERROR_INVALID_PARAMETER.
  WinWorldSid = 1,
  WinCreatorOwnerSid = 3,
  WinAuthenticatedUserSid = 17,
  WinLocalSystemSid = 22,
  WinBuiltinAdministratorsSid = 26,
  WinBuiltinUsersSid = 27,
  WinHighLabelSid = 68,
};
enum ACCESS_MODE {
  NOT_USED_ACCESS = 0,
  GRANT_ACCESS = 1,
  SET_ACCESS = 2,
  DENY_ACCESS = 3,
  REVOKE_ACCESS = 4,
  SET_AUDIT_SUCCESS = 5,
  SET_AUDIT_FAILURE = 6,
};
enum MULTIPLE_TRUSTEE_OPERATION { NO_MULTIPLE_TRUSTEE = 0, TRUSTEE_IS_IMPERSONATE = 1 };
enum TRUSTEE_FORM {
  TRUSTEE_IS_SID = 0,
  TRUSTEE_IS_NAME = 1,
  TRUSTEE_BAD_FORM = 2,
};
enum TRUSTEE_TYPE {
  TRUSTEE_IS_UNKNOWN = 0,
  TRUSTEE_IS_USER = 1,
  TRUSTEE_IS_GROUP = 2,
  TRUSTEE_IS_DOMAIN = 3,
  TRUSTEE_IS_ALIAS = 4,
  TRUSTEE_IS_WELL_KNOWN_GROUP = 5,
};

// With TRUSTEE_IS_SID, ptstrName holds a SID pointer cast to LPWSTR, not text.
struct TRUSTEE_W {
  TRUSTEE_W* pMultipleTrustee;
  MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation;
  TRUSTEE_FORM TrusteeForm;
  TRUSTEE_TYPE TrusteeType;
  LPWSTR ptstrName;
};

struct EXPLICIT_ACCESS_W {
  DWORD grfAccessPermissions;
  ACCESS_MODE grfAccessMode;
  DWORD grfInheritance;
  TRUSTEE_W Trustee;
};
using PEXPLICIT_ACCESS_W = EXPLICIT_ACCESS_W*;

constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 0x1;
constexpr SECURITY_INFORMATION GROUP_SECURITY_INFORMATION = 0x2;
constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 0x4;
constexpr SECURITY_INFORMATION SACL_SECURITY_INFORMATION = 0x8;
// Used with DACL_SECURITY_INFORMATION: PROTECTED stops a folder's entries passing on to the
// object, and UNPROTECTED lets them in again. Both sit in high bits, apart from the low four that
// pick parts of the descriptor.
constexpr SECURITY_INFORMATION PROTECTED_DACL_SECURITY_INFORMATION = 0x80000000u;
constexpr SECURITY_INFORMATION UNPROTECTED_DACL_SECURITY_INFORMATION = 0x20000000u;
constexpr DWORD NO_INHERITANCE = 0x0;
constexpr DWORD OBJECT_INHERIT_ACE = 0x1;
constexpr DWORD CONTAINER_INHERIT_ACE = 0x2;
// OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, so the entry passes to files and subfolders alike.
constexpr DWORD SUB_CONTAINERS_AND_OBJECTS_INHERIT = 0x3;
// An entry that only passes on to what a folder holds and does not apply to the folder itself.
constexpr DWORD INHERIT_ONLY_ACE = 0x8;
// Room for the largest SID: 8 bytes of revision, count and authority, plus 4 bytes for each of up
// to 15 sub-authorities.
constexpr DWORD SECURITY_MAX_SID_SIZE = 68;
// Access lists: the revisions the system knows, and what GetAclInformation tells of one.
constexpr DWORD ACL_REVISION = 2;
constexpr DWORD ACL_REVISION_DS = 4;
enum ACL_INFORMATION_CLASS { AclRevisionInformation = 1, AclSizeInformation = 2 };
struct ACL_REVISION_INFORMATION {
  DWORD AclRevision;
};
// AclBytesInUse plus AclBytesFree is the size the ACL was given.
struct ACL_SIZE_INFORMATION {
  DWORD AceCount;
  DWORD AclBytesInUse;
  DWORD AclBytesFree;
};
// Generic rights are mapped to the file rights above when access is checked; GENERIC_ALL maps to
// FILE_ALL_ACCESS.
constexpr ACCESS_MASK GENERIC_EXECUTE = 0x20000000u;
constexpr ACCESS_MASK GENERIC_ALL = 0x10000000u;

// RPC.
struct UUID {
  // 16 bytes in all. UuidToStringW renders it as text that RpcStringFreeW, not LocalFree,
  // releases.
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using RPC_STATUS = LONG;
using RPC_WSTR = wchar_t*;
constexpr RPC_STATUS RPC_S_OK = 0;
constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;

extern "C" {

// Windows Installer (msi.dll).
BOOL MsiGetMode(MSIHANDLE hInstall, MSIRUNMODE eRunMode);
// The Msi calls that fill a buffer take its size in characters through the last argument and write
// back the value's length without its terminator. A buffer too small gives ERROR_MORE_DATA.
UINT MsiGetPropertyW(MSIHANDLE hInstall, LPCWSTR szName, LPWSTR szValueBuf, DWORD* pcchValueBuf);
UINT MsiSetPropertyW(MSIHANDLE hInstall, LPCWSTR szName, LPCWSTR szValue);
MSICONDITION MsiEvaluateConditionW(MSIHANDLE hInstall, LPCWSTR szCondition);
MSIHANDLE MsiCreateRecord(UINT cParams);
UINT MsiRecordSetStringW(MSIHANDLE hRecord, UINT iField, LPCWSTR szValue);
UINT MsiRecordSetInteger(MSIHANDLE hRecord, UINT iField, int iValue);
UINT MsiFormatRecordW(MSIHANDLE hInstall, MSIHANDLE hRecord, LPWSTR szResultBuf, DWORD* pcchResultBuf);
UINT MsiOpenProductW(LPCWSTR szProduct, MSIHANDLE* phProduct);
UINT MsiGetProductPropertyW(MSIHANDLE hProduct, LPCWSTR szProperty, LPWSTR lpValueBuf, DWORD* pcchValueBuf);
// Records, views, products and the active database all close through this one call.
UINT MsiCloseHandle(MSIHANDLE hAny);
int MsiProcessMessage(MSIHANDLE hInstall, INSTALLMESSAGE eMessageType, MSIHANDLE hRecord);
// The running package's database: its tables through SQL views, rows as records.
MSIHANDLE MsiGetActiveDatabase(MSIHANDLE hInstall);
UINT MsiDatabaseOpenViewW(MSIHANDLE hDatabase, LPCWSTR szQuery, MSIHANDLE* phView);
UINT MsiViewExecute(MSIHANDLE hView, MSIHANDLE hRecord);
UINT MsiViewFetch(MSIHANDLE hView, MSIHANDLE* phRecord);
UINT MsiRecordGetStringW(MSIHANDLE hRecord, UINT iField, LPWSTR szValueBuf, DWORD* pcchValueBuf);
int MsiRecordGetInteger(MSIHANDLE hRecord, UINT iField);

// Errors, time, memory.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);
void GetSystemTime(SYSTEMTIME* lpSystemTime);
void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime);
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
HLOCAL LocalFree(HLOCAL hMem);

// Files.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, void* lpSecurityAttributes,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              void* lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               void* lpOverlapped);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL CloseHandle(HANDLE hObject);
DWORD GetFileAttributesW(LPCWSTR lpFileName);
BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);
BOOL DeleteFileW(LPCWSTR lpFileName);
BOOL CreateDirectoryW(LPCWSTR lpPathName, void* lpSecurityAttributes);
BOOL RemoveDirectoryW(LPCWSTR lpPathName);
BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
BOOL ReplaceFileW(LPCWSTR lpReplacedFileName, LPCWSTR lpReplacementFileName, LPCWSTR lpBackupFileName,
                  DWORD dwReplaceFlags, LPVOID lpExclude, LPVOID lpReserved);
BOOL FlushFileBuffers(HANDLE hFile);
// Links: a symbolic link needs the privilege to create one; a hard link, write-attributes access
// on the file.
BOOLEAN CreateSymbolicLinkW(LPCWSTR lpSymlinkFileName, LPCWSTR lpTargetFileName, DWORD dwFlags);
BOOL CreateHardLinkW(LPCWSTR lpFileName, LPCWSTR lpExistingFileName, void* lpSecurityAttributes);
// When cchFilePath is too small, the result is the length needed with the terminator. Otherwise it
// is the length written without it.
DWORD GetFinalPathNameByHandleW(HANDLE hFile, LPWSTR lpszFilePath, DWORD cchFilePath, DWORD dwFlags);
BOOL GetFileInformationByHandleEx(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                  LPVOID lpFileInformation, DWORD dwBufferSize);
BOOL SetFileInformationByHandle(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass, LPVOID lpFileInformation,
                                DWORD dwBufferSize);

// Code pages: the stand-in converts its ANSI code page (CP_ACP, 1252) only.
constexpr UINT CP_ACP = 0;
// A cbMultiByte of -1 converts up to and including the terminator. With a zero cchWideChar, the
// call returns the count it would need.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar);
// A result larger than nBufferLength is the size needed, terminator included. Otherwise it is the
// length written.
DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
// Newer Windows only (SystemTemp for the system account); where it is missing, GetTempPathW is the
// fallback.
DWORD GetTempPath2W(DWORD BufferLength, LPWSTR Buffer);
// A uUnique of 0 makes the call pick a free name and create the file. A nonzero value only forms
// the name from it.
UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName);
DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart);
// Failure returns INVALID_HANDLE_VALUE. A search handle closes with FindClose, not CloseHandle.
HANDLE FindFirstFileW(LPCWSTR lpFileName, WIN32_FIND_DATAW* lpFindFileData);
BOOL FindNextFileW(HANDLE hFindFile, WIN32_FIND_DATAW* lpFindFileData);
BOOL FindClose(HANDLE hFindFile);
// Reads *lpiResult as the tests to run and writes back those that passed. A null lpiResult runs
// every test.
BOOL IsTextUnicode(const void* lpv, int iSize, LPINT lpiResult);
int _waccess(const wchar_t* path, int mode);

// Profile (INI) files.
DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName);
// Fills the buffer with the section's key=value lines, each terminated, and adds one more
// terminator after the last.
DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);
// Gives nDefault when the section or key is missing.
UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
BOOL GetPrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPVOID lpStruct, UINT uSizeStruct, LPCWSTR szFile);
BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);
BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName);
BOOL WritePrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPVOID lpStruct, UINT uSizeStruct,
                                LPCWSTR szFile);

// Module resources.
BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
// Calls that newer systems add (GetTempPath2W) are looked up, so that the library still loads
// where they are missing.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
// A FARPROC must be cast to the call's real signature before it is called. A null result means the
// call is missing on this system.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// Security (advapi32).
DWORD GetNamedSecurityInfoW(LPCWSTR pObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                            PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                            PSECURITY_DESCRIPTOR* ppSecurityDescriptor);
DWORD SetNamedSecurityInfoW(LPWSTR pObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                            PSID psidOwner, PSID psidGroup, PACL pDacl, PACL pSacl);
BOOL CreateWellKnownSid(WELL_KNOWN_SID_TYPE WellKnownSidType, PSID DomainSid, PSID pSid, DWORD* cbSid);
BOOL CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, BOOL* IsMember);
BOOL ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid);
// The merged list goes to *NewAcl, which the caller releases with LocalFree. OldAcl may be null to
// start from an empty list.
DWORD SetEntriesInAclW(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_W pListOfExplicitEntries, PACL OldAcl,
                       PACL* NewAcl);
DWORD GetExplicitEntriesFromAclW(PACL pacl, PULONG pcCountOfExplicitEntries,
                                 PEXPLICIT_ACCESS_W* pListOfExplicitEntries);
DWORD GetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo, PSID* ppsidOwner,
                      PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl, PSECURITY_DESCRIPTOR* ppSecurityDescriptor);
DWORD SetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo, PSID psidOwner,
                      PSID psidGroup, PACL pDacl, PACL pSacl);
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                               BOOL bDaclDefaulted);
BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor, WORD ControlBitsOfInterest,
                                  WORD ControlBitsToSet);
BOOL SetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bSaclPresent, PACL pSacl,
                               BOOL bSaclDefaulted);
BOOL InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision);
BOOL AddMandatoryAce(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD MandatoryPolicy, PSID pLabelSid);
BOOL EqualSid(PSID pSid1, PSID pSid2);
BOOL IsValidAcl(PACL pAcl);
BOOL GetAclInformation(PACL pAcl, LPVOID pAclInformation, DWORD nAclInformationLength,
                       ACL_INFORMATION_CLASS dwAclInformationClass);
using SECURITY_DESCRIPTOR_CONTROL = WORD;
BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor, SECURITY_DESCRIPTOR_CONTROL* pControl,
                                  LPDWORD lpdwRevision);

// Access tokens: the process's, and the calling thread's while it impersonates.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
// Only GetCurrentProcess's pseudo handle is accepted; any other handle fails with
// ERROR_INVALID_HANDLE.
BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, HANDLE* TokenHandle);
// Only GetCurrentThread's pseudo handle is accepted, and only while the machine records an
// impersonation.
BOOL OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, HANDLE* TokenHandle);
BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass, LPVOID TokenInformation,
                         DWORD TokenInformationLength, DWORD* ReturnLength);

// RPC (rpcrt4).
RPC_STATUS UuidCreate(UUID* Uuid);
RPC_STATUS UuidToStringW(const UUID* Uuid, RPC_WSTR* StringUuid);
// Frees the string UuidToStringW allocated and sets *String to null.
RPC_STATUS RpcStringFreeW(RPC_WSTR* String);

}  // extern "C"

#endif  // _WIN32
