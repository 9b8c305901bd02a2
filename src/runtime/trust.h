// Whom an action trusts with its own data: the account it acts as, the system account, the
// administrators and TrustedInstaller (which owns the folders Windows ships). Everyone else on the
// machine may have planted, linked or edited what lies in a shared folder, so the action's working
// files live in a folder only those may change, and what it reads back from there, or reads
// elevated to decide what it writes, is checked, by handle, to be so. An administrator's elevated
// token of a split pair does not vouch for its own account: that SID is also every unelevated
// process's of the account, which anything the user ran or opened may be.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"
#include "runtime/result.h"

namespace runtime {

// The SID, as text ("S-1-5-18"), of the account the calls act as now: the impersonated user's
// while the thread impersonates, else the process's. Empty when the token cannot be read.
std::wstring ActingAccount();

bool RunsAsSystemAccount();

// True when the calls act with rights a standard user lacks: as the system account, or with an
// administrator's elevated token (a filtered one holds the Administrators group only to deny it).
// Such an action trusts nothing a standard user could have written or linked.
bool RunsElevated();

// The folder for an action's own files and its log: GetTempPath2W's answer where the system has
// that call (the system account's own C:\Windows\SystemTemp, anyone else's usual temporary
// folder), GetTempPathW's where it does not (Windows before 2022, Wine 8).
struct TemporaryFolderChoice {
  std::wstring folder;
  bool withoutTempPath2 = false;
};
TemporaryFolderChoice OwnTemporaryFolder();

// Which rights of an allowing entry count as changing what the handle holds.
enum class Changing {
  // The action's own folder, backup set or log: writing, appending, attributes, extended
  // attributes, deleting it or what it holds, its DACL or owner. An entry that only passes on to
  // what a folder will hold counts too: what the action creates there gets it.
  kOwnObject,
  // A file an elevated action reads to decide what it writes: the same rights, on the file itself.
  kReadFile,
  // A folder above such a file: what lets someone replace what lies in it (delete-child, deleting
  // or renaming the folder, its DACL or owner, generic write or all). Creating a new entry does
  // not: every user may create folders in a drive's root and in C:\ProgramData, which replaces
  // nothing that is there.
  kFolderAbove,
};

// Success when the object the handle holds (opened with READ_CONTROL) is owned by a trusted
// account and no allowing entry of its DACL lets anyone else change it as `changing` says.
// Otherwise ERROR_ACCESS_DENIED, with `who` the SID text of the owner or entry that could, or the
// error of reading its security.
Result OnlyTrustedMayChange(HANDLE handle, std::wstring& who, Changing changing = Changing::kOwnObject);

// What an administrator's unelevated processes may do with what the elevated half creates:
// nothing (working files that hold secrets), or read it (the log).
enum class UnelevatedHalf { kShutOut, kMayRead };

// A security descriptor for a new file or folder of the action's own (the SECURITY_ATTRIBUTES of
// CreateDirectoryW and CreateFileW): full control for the system account, the administrators and
// the acting account, protected from what the folder above passes on. With an administrator's
// elevated token of a split pair, the acting account's SID is also that of its unelevated
// processes: it gets no entry (or reading, as `unelevated` says), and a high mandatory label,
// passed on to what the folder will hold, keeps medium-integrity code from writing (and, shut
// out, reading) it whatever the list says.
class PrivateAccess {
 public:
  explicit PrivateAccess(UnelevatedHalf unelevated = UnelevatedHalf::kShutOut);
  PrivateAccess(const PrivateAccess&) = delete;
  PrivateAccess& operator=(const PrivateAccess&) = delete;
  ~PrivateAccess();

  // Success when the descriptor could be built; the attributes are then ready.
  Result Status() const { return Result::Win32(error_); }
  SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

 private:
  bool LabelHigh(UnelevatedHalf unelevated);

  DWORD error_ = ERROR_SUCCESS;
  std::vector<BYTE> sids_;
  PACL dacl_ = nullptr;
  // The label's list: its header, one entry's header and the label's SID.
  alignas(DWORD) std::array<BYTE, 16 + SECURITY_MAX_SID_SIZE> sacl_{};
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace runtime
