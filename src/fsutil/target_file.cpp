#include "fsutil/target_file.h"

#include <algorithm>
#include <array>
#include <vector>

#include "fsutil/access_list.h"
#include "fsutil/file_checks.h"
#include "fsutil/file_content.h"
#include "fsutil/grant_file_access.h"
#include "runtime/text.h"

namespace fsutil {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A link under the name is opened as the link, so that it shows; a folder opens at all.
constexpr DWORD kAsItself = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
constexpr DWORD kChunk = 1 << 20;
// What a file's new content takes over from the file it replaces, besides its access list.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
// The names a new content takes beside its target before the rename: "ini0001.tmp" and on, as
// many as GetTempFileNameW would try. A name someone took means the next.
constexpr unsigned kAsideNames = 0xFFFF;
constexpr DWORD kAsideAccess = GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC | WRITE_OWNER;

// The folder of a full path: without its last backslash, except for a drive's root ("C:\").
std::wstring FolderOf(const std::wstring& full) {
  std::size_t slash = full.rfind(L'\\');
  if (slash == std::wstring::npos) return {};
  std::wstring folder = full.substr(0, slash);
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  return folder;
}

// The attributes of what the handle holds; false when they cannot be read.
bool ReadAttributes(HANDLE handle, DWORD& attributes) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  attributes = tag.FileAttributes;
  return true;
}

// Whether the handle holds no link and the very object the full path names: a link in any folder on
// the way, or a name the object manager redirects, leaves it holding something else.
bool HoldsWhatIsMeant(HANDLE handle, const std::wstring& full) {
  DWORD attributes = 0;
  if (!ReadAttributes(handle, attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  std::wstring final = runtime::FinalPathOf(handle);
  return !final.empty() && runtime::SameTextUpperFolded(final, full);
}

// A file with a second name (a hard link) may be another one's file under a name in a folder its
// planter may write: whoever placed the name chose what it leads to, as with a link. Names that
// cannot be counted count as more than one.
bool HasOtherNames(HANDLE handle) {
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) return true;
  return standard.Directory == 0 && standard.NumberOfLinks > 1;
}

DWORD AttributesOf(HANDLE handle) {
  DWORD attributes = 0;
  return ReadAttributes(handle, attributes) ? attributes & kKeptAttributes : 0;
}

BOOL SetAttributes(HANDLE handle, DWORD attributes) {
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
}

runtime::Result WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), size, &written, nullptr)) return runtime::Result::LastError();
    if (written == 0) return runtime::Result::Win32(ERROR_ACCESS_DENIED);
    bytes.remove_prefix(written);
  }
  return FlushFileBuffers(file) ? runtime::Result() : runtime::Result::LastError();
}

std::wstring AsideName(unsigned number) {
  std::wstring name = L"ini";
  runtime::AppendHex(name, number, 4, runtime::HexCase::Upper);
  return name + L".tmp";
}

// A new file beside the target under the first free name, opened as the only writer. A name that
// is taken, or that an open handle still holds, means the next.
runtime::Result CreateAside(const std::wstring& folder, DWORD attributes, runtime::KernelHandle& aside,
                            std::wstring& path) {
  std::wstring prefix = folder.ends_with(L'\\') ? folder : folder + L'\\';
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned number = 1; number <= kAsideNames && (error == ERROR_FILE_EXISTS || error == ERROR_SHARING_VIOLATION);
       ++number) {
    path = prefix + AsideName(number);
    *aside.Receive() = CreateFileW(path.c_str(), kAsideAccess, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                   attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    error = aside.Holds() ? ERROR_SUCCESS : GetLastError();
  }
  return runtime::Result::Win32(error);
}

// The security the new content takes over: the given DACL, or the replaced file's owner (where
// this account may name it) and DACL with its protection.
runtime::Result KeepSecurity(HANDLE from, HANDLE to, const std::string* accessList) {
  if (accessList != nullptr) return SetAccessList(to, *accessList);
  if (from == INVALID_HANDLE_VALUE) return {};
  runtime::LocalBlock<PSECURITY_DESCRIPTOR> held;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  DWORD error = GetSecurityInfo(from, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                nullptr, &dacl, nullptr, held.Receive());
  if (error != ERROR_SUCCESS) return runtime::Result::Win32(error);
  // The owner first, while the new file's own access list still lets this account change it.
  runtime::LocalBlock<PSECURITY_DESCRIPTOR> mine;
  PSID newOwner = nullptr;
  if (owner != nullptr &&
      GetSecurityInfo(to, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &newOwner, nullptr, nullptr, nullptr,
                      mine.Receive()) == ERROR_SUCCESS &&
      !EqualSid(owner, newOwner)) {
    // Another account's owner needs a privilege the account may not hold: the new content is then
    // the writer's, as ReplaceFileW leaves it, with the access list kept.
    static_cast<void>(
        SetSecurityInfo(to, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr, nullptr, nullptr));
  }
  if (dacl == nullptr) return {};
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(held.Get(), &control, &revision)) return runtime::Result::LastError();
  SECURITY_INFORMATION protection =
      (control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION;
  return SetAccessList(to, dacl, protection);
}

}  // namespace

TargetFile::TargetFile(std::wstring path, bool refuseLinks, DWORD extraAccess)
    : path_(std::move(path)),
      refuseLinks_(refuseLinks),
      extraAccess_(extraAccess),
      file_(std::make_unique<runtime::KernelHandle>()) {
  Open();
  if (refuseLinks_) CheckLinks();
}

void TargetFile::Open() {
  constexpr DWORD kRead = GENERIC_READ | READ_CONTROL;
  const std::array<DWORD, 4> tries{kRead | extraAccess_, kRead, READ_CONTROL | FILE_READ_ATTRIBUTES,
                                   FILE_READ_ATTRIBUTES};
  // Checked, a link is opened as itself and refused; unchecked, it is followed as the profile
  // functions follow it, and what is replaced is the file it leads to.
  DWORD flags = refuseLinks_ ? kAsItself : FILE_FLAG_BACKUP_SEMANTICS;
  std::wstring full = runtime::FullPathOf(path_);
  // Whether it may be written, asked as the profile functions ask: their open for reading and
  // writing, let go at once. Nothing is written through the handle held, and a handle that writes
  // would refuse a copy's reading.
  runtime::KernelHandle probe;
  if (!full.empty()) {
    *probe.Receive() =
        CreateFileW(full.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  }
  writeError_ = full.empty() ? ERROR_PATH_NOT_FOUND : probe.Holds() ? ERROR_SUCCESS : GetLastError();
  // Let go before the handle held is opened; a failed close leaves nothing to act on.
  static_cast<void>(probe.Close());
  readError_ = writeError_;
  bool missing = writeError_ == ERROR_FILE_NOT_FOUND || writeError_ == ERROR_PATH_NOT_FOUND;
  for (std::size_t at = 0; at < tries.size() && !missing; ++at) {
    if (at > 0 && tries[at] == tries[at - 1]) continue;
    *file_->Receive() = CreateFileW(full.c_str(), tries[at], kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    DWORD error = file_->Holds() ? ERROR_SUCCESS : GetLastError();
    if ((tries[at] & GENERIC_READ) != 0) readError_ = error;
    if (file_->Holds()) {
      access_ = tries[at];
      break;
    }
    missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    if (missing) writeError_ = error;
  }
  fullPath_ = full;
  if (!refuseLinks_ && file_->Holds()) {
    if (std::wstring final = runtime::FinalPathOf(file_->Get()); !final.empty()) fullPath_ = final;
  }
  folderPath_ = FolderOf(fullPath_);
  // Held without sharing deletion, the folder can be neither renamed nor swapped for a link while
  // the file is used.
  *folder_.Receive() = CreateFileW(folderPath_.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, flags, nullptr);
  folderError_ = folder_.Holds() ? ERROR_SUCCESS : GetLastError();
}

void TargetFile::CheckLinks() {
  throughLink_ = (file_->Holds() && (!HoldsWhatIsMeant(file_->Get(), fullPath_) || HasOtherNames(file_->Get()))) ||
                 (folder_.Holds() && !HoldsWhatIsMeant(folder_.Get(), folderPath_));
}

std::optional<std::uint64_t> TargetFile::Size() const {
  FILE_STANDARD_INFO standard{};
  if (!file_->Holds() || !GetFileInformationByHandleEx(file_->Get(), FileStandardInfo, &standard, sizeof standard)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
}

runtime::Result TargetFile::ReadContent(std::string& bytes) const {
  bytes.clear();
  if (!file_->Holds() || (access_ & GENERIC_READ) == 0) return runtime::Result::Win32(readError_);
  return ReadWholeFile(file_->Get(), bytes);
}

runtime::Result TargetFile::ReadForCopy(std::string& bytes) const {
  bytes.clear();
  if (!file_->Holds() || (access_ & GENERIC_READ) == 0) return runtime::Result::Win32(readError_);
  runtime::KernelHandle settled(CreateFileW(fullPath_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING,
                                            refuseLinks_ ? kAsItself : FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!settled.Holds()) return runtime::Result::LastError();
  // The name is opened again; it must still lead to the file held.
  std::wstring held = runtime::FinalPathOf(file_->Get());
  if (held.empty() || !HoldsWhatIsMeant(settled.Get(), held))
    return runtime::Result::Win32(ERROR_CANT_RESOLVE_FILENAME);
  return ReadWholeFile(settled.Get(), bytes);
}

runtime::Result TargetFile::ReadAccessList(std::string& bytes) const {
  bytes.clear();
  if (!file_->Holds()) return runtime::Result::Win32(readError_);
  return fsutil::ReadAccessList(file_->Get(), bytes);
}

runtime::Result TargetFile::Replace(std::string_view bytes) { return Put(bytes, nullptr); }

runtime::Result TargetFile::Restore(std::string_view bytes, const std::string& accessList) {
  // A read-only file refuses to be replaced; the file put back keeps the attribute.
  DWORD attributes = file_->Holds() ? AttributesOf(file_->Get()) : 0;
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return Put(bytes, &accessList);
  if (!SetAttributes(file_->Get(), WithoutReadOnly(attributes))) return runtime::Result::LastError();
  runtime::Result restored = Put(bytes, &accessList, attributes);
  // Should the attribute not come back, the restore's own error is what the caller reports.
  if (!restored.Ok() && file_->Holds()) static_cast<void>(SetAttributes(file_->Get(), attributes));
  return restored;
}

runtime::Result TargetFile::Put(std::string_view bytes, const std::string* accessList, DWORD readOnly) {
  // A file can be created only in a folder that is there.
  if (!folder_.Holds()) {
    return runtime::Result::Win32(folderError_ == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : folderError_);
  }
  if (refuseLinks_ && !HoldsWhatIsMeant(folder_.Get(), folderPath_)) {
    throughLink_ = true;
    return runtime::Result::Win32(ERROR_CANT_RESOLVE_FILENAME);
  }
  DWORD attributes = (file_->Holds() ? AttributesOf(file_->Get()) : 0) | readOnly;
  auto aside = std::make_unique<runtime::KernelHandle>();
  std::wstring asidePath;
  runtime::Result result = CreateAside(folderPath_, WithoutReadOnly(attributes), *aside, asidePath);
  if (!result.Ok()) return result;
  if (refuseLinks_ && !HoldsWhatIsMeant(aside->Get(), asidePath)) {
    result = runtime::Result::Win32(ERROR_CANT_RESOLVE_FILENAME);
  }
  if (result.Ok()) result = WriteAll(aside->Get(), bytes);
  if (result.Ok())
    result = KeepSecurity(file_->Holds() ? file_->Get() : INVALID_HANDLE_VALUE, aside->Get(), accessList);
  if (result.Ok() && (attributes & FILE_ATTRIBUTE_READONLY) != 0 && !SetAttributes(aside->Get(), attributes)) {
    result = runtime::Result::LastError();
  }
  if (result.Ok()) {
    // A file that is open cannot be replaced; from here this object holds the new content.
    static_cast<void>(file_->Close());
    result = runtime::RenameByHandle(aside->Get(), fullPath_);
  }
  if (!result.Ok()) {
    // The step that failed is what the caller reports; a new file that cannot be deleted stays
    // under its temporary name, the target whole.
    static_cast<void>(runtime::DeleteByHandle(aside->Get()));
    static_cast<void>(aside->Close());
    if (!file_->Holds()) {
      Open();
      if (refuseLinks_) CheckLinks();
    }
    return result;
  }
  file_ = std::move(aside);
  access_ = kAsideAccess;
  writeError_ = ERROR_SUCCESS;
  readError_ = ERROR_SUCCESS;
  return {};
}

runtime::Result TargetFile::GrantToEveryUser(DWORD accessMask) const {
  // A folder found swapped for a link leaves the file held where nobody means it any more.
  if (throughLink_) return runtime::Result::Win32(ERROR_CANT_RESOLVE_FILENAME);
  if (!file_->Holds()) return runtime::Result::Win32(Missing() ? ERROR_PATH_NOT_FOUND : readError_);
  DWORD attributes = 0;
  if (!ReadAttributes(file_->Get(), attributes)) return runtime::Result::LastError();
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return runtime::Result::Win32(ERROR_NOT_SUPPORTED);
  }
  return GrantFileAccess(file_->Get(), accessMask);
}

runtime::Result TargetFile::Delete() {
  if (!file_->Holds()) return runtime::Result::Win32(Missing() ? writeError_ : readError_);
  // The entry goes when the handle closes.
  runtime::Result deleted = runtime::DeleteByHandle(file_->Get());
  if (deleted.Ok() && !file_->Close()) deleted = runtime::Result::LastError();
  if (deleted.Ok()) writeError_ = ERROR_FILE_NOT_FOUND;
  return deleted;
}

}  // namespace fsutil
