// The process-wide state of the stand-in: one machine, its handles and its fault injection.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control.h"
#include "security/accounts.h"

namespace standin {

// A host file time as Windows counts time: 100 ns since 1601.
FILETIME HostFileTime(const struct timespec& time);

// Anything a kernel HANDLE can stand for (an open file, a directory search, ...).
class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

struct Machine {
  MachineSetup setup;
  std::map<std::uintptr_t, std::unique_ptr<KernelObject>> kernelObjects;
  std::uintptr_t nextKernelHandle = 0x100;
  bool failInstallerCalls = false;
  std::string throwOnCall;
  std::string throwMessage;
  // Calls of that function still let through before one throws.
  std::size_t throwAfter = 0;
  // The call FailCall chose: its function, how many of its calls still succeed, and its error.
  std::string failCall;
  int failCallSkips = 0;
  DWORD failCallError = ERROR_SUCCESS;
  // Bytes the disk still takes, when the host limits it (SetDiskSpace).
  std::optional<std::uint64_t> diskSpace;
  // Host paths whose access list this account may not change (RefuseAccessChanges).
  std::vector<std::filesystem::path> accessChangesRefused;
  // The accounts' tokens (none when the machine names no accounts), the process's, and the one
  // the calling code impersonates.
  std::vector<Token> tokens;
  std::size_t processToken = 0;
  std::optional<std::size_t> impersonated;
  std::vector<AccessRefusal> refusals;
  // The owners of the links accounts made (a host link carries no extended attributes).
  std::map<std::filesystem::path, SidBytes> linkOwners;
  std::function<void(FileEvent, const std::wstring&)> fileEventHook;
  bool inFileEventHook = false;
};

Machine& TheMachine();

// Registers a kernel object and returns its handle.
HANDLE AddKernelObject(std::unique_ptr<KernelObject> object);
// The object behind a handle when it is of type T, else null.
template <typename T>
T* KernelObjectAs(HANDLE handle) {
  auto& objects = TheMachine().kernelObjects;
  auto it = objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == objects.end() ? nullptr : dynamic_cast<T*>(it->second.get());
}
// Destroys the object; false when the handle is unknown.
bool RemoveKernelObject(HANDLE handle);

// ::write within the machine's disk space: what does not fit is not written, and a write that
// finds the disk full fails with ENOSPC.
ssize_t MachineWrite(int fd, const void* bytes, std::size_t count);

// Tells the host's hook what a call did to a file or folder, by the name the call was given.
void RaiseFileEvent(FileEvent event, std::wstring_view windowsPath);

// Whether the access list of this Windows path is one the host made unchangeable.
bool AccessChangeRefused(std::wstring_view windowsPath);

// Fault injection: throws when the named function is the one ThrowOnNextCall chose.
void InjectedFault(const char* function);
// The error the named function must fail with now, when it is the call FailCall chose.
std::optional<DWORD> InjectedFailure(const char* function);

// New GUIDs come from the system's random source again (ResetMachine without a seed).
void UseSystemRandomGuids();

// Sets the calling thread's last error and returns the value given, for one-line failure paths.
template <typename T>
T Fail(DWORD error, T result) {
  SetLastError(error);
  return result;
}

}  // namespace standin
