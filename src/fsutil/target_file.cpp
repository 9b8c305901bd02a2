#include "fsutil/target_file.h"

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

#include "fsutil/access_list.h"
#include "fsutil/file_checks.h"
#include "fsutil/file_content.h"
#include "fsutil/file_path.h"
#include "fsutil/grant_file_access.h"
#include "text/case_fold.h"
#include "text/hex.h"

namespace fsutil {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A link under the name is opened as the link, so that it shows; a folder opens at all.
constexpr DWORD kAsItself = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
constexpr DWORD kChunk = 1 << 20;
// What a file's new content takes over from the file it replaces, besides its access list.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
// How many random names a new content tries beside its target before it gives up: only someone
// who guessed one could have taken it.
constexpr unsigned kAsideAttempts = 8;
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
  return !final.empty() && text::SameTextUpperFolded(final, full);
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

// "ini", 16 random hexadecimal digits and ".tmp": a name nobody can know beforehand, so nobody can
// take it first (every name of a fixed sequence could be). Empty when no random value is to be had.
std::wstring RandomAsideName() {
  UUID uuid{};
  if (UuidCreate(&uuid) != RPC_S_OK) return {};
  std::wstring name = L"ini";
  text::AppendHex(name, uuid.Data1, 8, text::HexCase::Upper);
  // The first bytes of Data4 carry the UUID's variant; the last four are random.
  for (std::size_t at = 4; at < sizeof uuid.Data4; ++at) {
    text::AppendHex(name, uuid.Data4[at], 2, text::HexCase::Upper);
  }
  return name + L".tmp";
}

// A new file beside the target under a random name, opened as the only writer, with the given
// security from its creation. A name that is taken, or that an open handle still holds, means
// another.
runtime::Result CreateAside(const std::wstring& folder, DWORD attributes, SECURITY_ATTRIBUTES* security,
                            runtime::KernelHandle& aside, std::wstring& path) {
  std::wstring prefix = folder.ends_with(L'\\') ? folder : folder + L'\\';
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0;
       attempt < kAsideAttempts && (error == ERROR_FILE_EXISTS || error == ERROR_SHARING_VIOLATION); ++attempt) {
    std::wstring name = RandomAsideName();
    if (name.empty()) return runtime::Result::Win32(ERROR_NOT_ENOUGH_MEMORY);
    path = prefix + name;
    *aside.Receive() = CreateFileW(path.c_str(), kAsideAccess, FILE_SHARE_READ, security, CREATE_NEW,
                                   attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    error = aside.Holds() ? ERROR_SUCCESS : GetLastError();
  }
  return runtime::Result::Win32(error);
}

// The security a new content takes over: the replaced file's owner and DACL with its protection,
// or a restore's DACL. It is settled before the new file is made, which has the DACL from its
// creation: created with what its folder passes on, it would let in, until its bytes were written
// and its list set, whoever the folder lets read (every user, below Program Files), and a handle
// opened then keeps reading.
class KeptSecurity {
 public:
  // A restore's DACL, or none yet: ReadFrom reads the replaced file's, and a missing target's new
  // file takes what its folder passes on.
  explicit KeptSecurity(const AccessList* list) : listGiven_(list != nullptr) {
    if (list != nullptr) list_ = *list;
  }
  KeptSecurity(const KeptSecurity&) = delete;
  KeptSecurity& operator=(const KeptSecurity&) = delete;
  ~KeptSecurity() = default;

  // A restore keeps the owner of the file it puts back over (the one the write kept), so that a
  // file an administrator owned is not the system account's afterwards; one whose owner cannot be
  // read is put back as the writer's, as before.
  runtime::Result ReadFrom(HANDLE file) {
    PACL dacl = nullptr;
    DWORD error = GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner_,
                                  nullptr, &dacl, nullptr, held_.Receive());
    if (listGiven_) {
      if (error != ERROR_SUCCESS) owner_ = nullptr;
      return {};
    }
    if (error != ERROR_SUCCESS) return runtime::Result::Win32(error);
    return AccessListOf(held_.Get(), dacl, list_);
  }

  // What the new file is created with: the DACL and its protection, no owner (naming another
  // account's at creation needs a privilege the account may not hold); null for what its folder
  // passes on.
  runtime::Result ForCreation(SECURITY_ATTRIBUTES*& attributes) {
    attributes = nullptr;
    if (list_.bytes.empty()) return {};
    creationDacl_ = list_.bytes;
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, reinterpret_cast<PACL>(creationDacl_.data()), FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, list_.isProtected ? SE_DACL_PROTECTED : 0)) {
      return runtime::Result::LastErrorOr(ERROR_INVALID_PARAMETER);
    }
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    attributes = &attributes_;
    return {};
  }

  // Once the bytes are in: the owner where this account may name it, then the DACL set again as it
  // was, so that its inherited entries are the folder's as the system settles them.
  runtime::Result ApplyTo(HANDLE file) const {
    runtime::LocalBlock<PSECURITY_DESCRIPTOR> mine;
    PSID newOwner = nullptr;
    if (owner_ != nullptr &&
        GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &newOwner, nullptr, nullptr, nullptr,
                        mine.Receive()) == ERROR_SUCCESS &&
        !EqualSid(owner_, newOwner)) {
      // Another account's owner needs a privilege the account may not hold: the new content is then
      // the writer's, as ReplaceFileW leaves it, with the access list kept.
      static_cast<void>(
          SetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner_, nullptr, nullptr, nullptr));
    }
    return SetAccessList(file, list_);
  }

 private:
  bool listGiven_;
  runtime::LocalBlock<PSECURITY_DESCRIPTOR> held_;
  // Inside held_.
  PSID owner_ = nullptr;
  AccessList list_;
  // The copy the creation's descriptor points at.
  std::string creationDacl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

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

runtime::Result TargetFile::ReadAccessList(AccessList& list) const {
  list = {};
  if (!file_->Holds()) return runtime::Result::Win32(readError_);
  return fsutil::ReadAccessList(file_->Get(), list);
}

runtime::Result TargetFile::Replace(std::string_view bytes) { return Put(bytes, nullptr); }

runtime::Result TargetFile::Restore(std::string_view bytes, const AccessList& accessList) {
  // A read-only file refuses to be replaced; the file put back keeps the attribute.
  DWORD attributes = file_->Holds() ? AttributesOf(file_->Get()) : 0;
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return Put(bytes, &accessList);
  if (!SetAttributes(file_->Get(), WithoutReadOnly(attributes))) return runtime::Result::LastError();
  runtime::Result restored = Put(bytes, &accessList, attributes);
  // Should the attribute not come back, the restore's own error is what the caller reports.
  if (!restored.Ok() && file_->Holds()) static_cast<void>(SetAttributes(file_->Get(), attributes));
  return restored;
}

runtime::Result TargetFile::Put(std::string_view bytes, const AccessList* accessList, DWORD readOnly) {
  // A file can be created only in a folder that is there.
  if (!folder_.Holds()) {
    return runtime::Result::Win32(folderError_ == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : folderError_);
  }
  if (refuseLinks_ && !HoldsWhatIsMeant(folder_.Get(), folderPath_)) {
    throughLink_ = true;
    return runtime::Result::Win32(ERROR_CANT_RESOLVE_FILENAME);
  }
  DWORD attributes = (file_->Holds() ? AttributesOf(file_->Get()) : 0) | readOnly;
  KeptSecurity kept(accessList);
  SECURITY_ATTRIBUTES* security = nullptr;
  runtime::Result result = file_->Holds() ? kept.ReadFrom(file_->Get()) : runtime::Result();
  if (result.Ok()) result = kept.ForCreation(security);
  auto aside = std::make_unique<runtime::KernelHandle>();
  std::wstring asidePath;
  if (result.Ok()) result = CreateAside(folderPath_, WithoutReadOnly(attributes), security, *aside, asidePath);
  if (!result.Ok()) return result;
  if (refuseLinks_ && !HoldsWhatIsMeant(aside->Get(), asidePath)) {
    result = runtime::Result::Win32(ERROR_CANT_RESOLVE_FILENAME);
  }
  if (result.Ok()) result = WriteAll(aside->Get(), bytes);
  if (result.Ok()) result = kept.ApplyTo(aside->Get());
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

runtime::Result CreateFolderPath(const std::wstring& folder, bool refuseLinks) {
  std::wstring full = runtime::FullPathOf(folder);
  std::wstring root = FilePath(full).Root();
  if (root.empty()) return runtime::Result::Win32(ERROR_INVALID_NAME, folder);
  while (full.size() > root.size() && full.ends_with(L'\\')) full.pop_back();
  // A share's root is named without its backslash, a drive's with it, as FolderOf names them.
  std::wstring meant = root.size() == 3 && root[1] == L':' ? root : root.substr(0, root.size() - 1);
  std::deque<runtime::KernelHandle> held;
  const DWORD flags = refuseLinks ? kAsItself : FILE_FLAG_BACKUP_SEMANTICS;
  for (std::size_t end = root.size();;) {
    runtime::KernelHandle& handle = held.emplace_back();
    for (bool made = false;; made = true) {
      *handle.Receive() = CreateFileW(meant.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, flags, nullptr);
      if (handle.Holds()) break;
      DWORD error = GetLastError();
      if (made || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)) {
        return runtime::Result::Win32(error, meant);
      }
      // Made in the folder held above; someone else's of that name, made meanwhile, is checked as
      // any folder found.
      if (CreateDirectoryW(meant.c_str(), nullptr) == FALSE && GetLastError() != ERROR_ALREADY_EXISTS) {
        return runtime::Result::LastError(meant);
      }
    }
    if (refuseLinks && !HoldsWhatIsMeant(handle.Get(), meant)) {
      return runtime::Result::Win32(ERROR_CANT_RESOLVE_FILENAME, meant);
    }
    DWORD attributes = 0;
    if (!ReadAttributes(handle.Get(), attributes)) return runtime::Result::LastError(meant);
    // Nothing can be made below a file.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return runtime::Result::Win32(ERROR_PATH_NOT_FOUND, meant);
    if (end >= full.size()) return {};
    end = std::min(full.find(L'\\', end + 1), full.size());
    meant = full.substr(0, end);
  }
}

}  // namespace fsutil
