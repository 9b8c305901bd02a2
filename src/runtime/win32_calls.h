// The small Win32 patterns every library folder needs, each written here once: buffer sizes,
// text up to the first null, installer text that may not fit its first buffer, whether a path
// exists, where a handle's file really is and its bytes, the temporary folder, and one owner for
// handles and blocks that must be released.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32.h"
#include "runtime/result.h"

namespace runtime {

// A path (MAX_PATH), and the first try at a property value.
inline constexpr DWORD kPathBufferSize = MAX_PATH;
// Installer text (property values, formatted records) and profile values.
inline constexpr DWORD kTextBufferSize = 2080;

// The text of a buffer up to its first null, or the whole buffer when it holds none.
std::wstring TextUpToNull(const std::vector<wchar_t>& buffer);

// Reads installer text through `call(buffer, &length)` (MsiGetPropertyW, MsiFormatRecordW,
// MsiGetProductPropertyW and the like): a value that does not fit the first buffer of
// firstBufferSize characters is asked for again with the length the installer reported (which
// leaves out the null), so no value is cut. On failure the installer's error of the last call;
// text is what the buffer holds up to its first null either way (the installer leaves it empty on
// failure).
template <typename Call>
Result ReadInstallerText(DWORD firstBufferSize, std::wstring& text, Call&& call) {
  // Read straight into the text: CustomActionData may hold a whole description.
  text.assign(firstBufferSize, L'\0');
  DWORD length = firstBufferSize;
  UINT result = call(text.data(), &length);
  if (result == ERROR_MORE_DATA) {
    ++length;
    text.assign(length, L'\0');
    result = call(text.data(), &length);
  }
  text.resize(std::min(text.find(L'\0'), text.size()));
  return Result::Win32(result);
}

// True for files and folders alike, with or without a trailing backslash on a folder.
bool Exists(const std::wstring& path);

// Renames what the handle holds (opened with DELETE) to the full path, replacing what is there:
// a full path because Wine 8 refuses a rename relative to a folder handle.
Result RenameByHandle(HANDLE file, const std::wstring& to);

// Marks what the handle holds (opened with DELETE) for deletion when the last handle to it
// closes.
Result DeleteByHandle(HANDLE file);

// Where what the handle holds really is, every link on the way followed, as GetFinalPathNameByHandleW
// gives it, without its "\\?\" prefix ("C:\a\b", "\\srv\share\b"); empty when the call fails.
std::wstring FinalPathOf(HANDLE handle);

// The path made full and normalised as GetFullPathNameW makes it; empty when the call fails.
std::wstring FullPathOf(const std::wstring& path);

// The temporary folder as GetTempPathW answers it (with its trailing backslash); empty when the
// call fails.
std::wstring TemporaryFolder();

// Owns one handle or block and releases it once, when it goes or on Close(). Traits give the type
// (Value), the value that holds nothing (Empty()), whether a value holds something (Holds) and the
// release call (Release, true when it worked).
template <typename Traits>
class Owned {
 public:
  using Value = typename Traits::Value;

  Owned() = default;
  explicit Owned(Value value) : value_(value) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  // A destructor has nobody to tell that a release failed; callers that care call Close().
  ~Owned() { static_cast<void>(Close()); }

  Value Get() const { return value_; }
  bool Holds() const { return Traits::Holds(value_); }

  // For calls that hand out a new value through a pointer. Whatever was held is released first;
  // callers that need to know whether that release worked call Close() before.
  Value* Receive() {
    static_cast<void>(Close());
    return &value_;
  }

  // Releases what is held; true when nothing was held or the release worked.
  bool Close() {
    if (!Traits::Holds(value_)) return true;
    Value value = std::exchange(value_, Traits::Empty());
    return Traits::Release(value);
  }

 private:
  Value value_ = Traits::Empty();
};

// A kernel object from CreateFileW and the like: CloseHandle.
struct KernelHandleTraits {
  using Value = HANDLE;
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static bool Holds(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static bool Release(HANDLE handle) { return CloseHandle(handle) != FALSE; }
};
using KernelHandle = Owned<KernelHandleTraits>;

// A directory search from FindFirstFileW: FindClose.
struct SearchHandleTraits {
  using Value = HANDLE;
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static bool Holds(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static bool Release(HANDLE handle) { return FindClose(handle) != FALSE; }
};
using SearchHandle = Owned<SearchHandleTraits>;

// A session, product or record handle of the installer: MsiCloseHandle.
struct InstallerHandleTraits {
  using Value = MSIHANDLE;
  static MSIHANDLE Empty() { return 0; }
  static bool Holds(MSIHANDLE handle) { return handle != 0; }
  static bool Release(MSIHANDLE handle) { return MsiCloseHandle(handle) == ERROR_SUCCESS; }
};
using InstallerHandle = Owned<InstallerHandleTraits>;

// A block the system allocated with LocalAlloc (security descriptors, access lists, SID text):
// LocalFree.
template <typename Pointer>
struct LocalBlockTraits {
  using Value = Pointer;
  static Pointer Empty() { return nullptr; }
  static bool Holds(Pointer block) { return block != nullptr; }
  static bool Release(Pointer block) { return LocalFree(block) == nullptr; }
};
template <typename Pointer>
using LocalBlock = Owned<LocalBlockTraits<Pointer>>;

// Text from UuidToStringW: RpcStringFreeW.
struct RpcTextTraits {
  using Value = RPC_WSTR;
  static RPC_WSTR Empty() { return nullptr; }
  static bool Holds(RPC_WSTR text) { return text != nullptr; }
  static bool Release(RPC_WSTR text) { return RpcStringFreeW(&text) == RPC_S_OK; }
};
using RpcText = Owned<RpcTextTraits>;

}  // namespace runtime
