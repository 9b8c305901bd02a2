#include "fsutil/access_list.h"

#include <algorithm>
#include <cstring>

#include "runtime/win32_calls.h"

namespace fsutil {

namespace {

// The total size of an access list is the 16-bit word at this offset of its header.
constexpr std::size_t kAclSizeOffset = 2;
// The longest list an ACL's 16-bit size can state.
constexpr std::size_t kLongestAcl = 0x10000;

}  // namespace

runtime::Result ReadAccessList(HANDLE handle, AccessList& list) {
  list = {};
  runtime::LocalBlock<PSECURITY_DESCRIPTOR> held;
  PACL dacl = nullptr;
  DWORD error = GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                held.Receive());
  if (error != ERROR_SUCCESS) return runtime::Result::Win32(error);
  return AccessListOf(held.Get(), dacl, list);
}

runtime::Result AccessListOf(PSECURITY_DESCRIPTOR descriptor, PACL dacl, AccessList& list) {
  list = {};
  if (dacl == nullptr) return {};
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor, &control, &revision)) return runtime::Result::LastError();
  WORD size = 0;
  std::memcpy(&size, reinterpret_cast<const char*>(dacl) + kAclSizeOffset, sizeof size);
  list.bytes.assign(reinterpret_cast<const char*>(dacl), size);
  list.isProtected = (control & SE_DACL_PROTECTED) != 0;
  return {};
}

runtime::Result SetAccessList(HANDLE handle, PACL list, SECURITY_INFORMATION protection) {
  return runtime::Result::Win32(
      SetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | protection, nullptr, nullptr, list, nullptr));
}

runtime::Result SetAccessList(HANDLE handle, const AccessList& list) {
  if (list.bytes.empty()) return {};
  std::string acl = list.bytes;  // the call takes writable memory
  return SetAccessList(handle, reinterpret_cast<PACL>(acl.data()),
                       list.isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
}

bool IsWholeAccessList(const std::string& bytes) {
  if (bytes.empty()) return true;
  // Both calls read as far as the list's header says: the copy reaches as far as any header can.
  std::string acl = bytes;
  acl.resize(std::max(acl.size(), kLongestAcl), '\0');
  auto* list = reinterpret_cast<PACL>(acl.data());
  ACL_SIZE_INFORMATION size{};
  return IsValidAcl(list) != FALSE && GetAclInformation(list, &size, sizeof size, AclSizeInformation) != FALSE &&
         size.AclBytesInUse + size.AclBytesFree == bytes.size();
}

}  // namespace fsutil
