#include "kernel/machine.h"

#include <stdexcept>

#include "files/path_map.h"

namespace standin {

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

HANDLE AddKernelObject(std::unique_ptr<KernelObject> object) {
  Machine& machine = TheMachine();
  std::uintptr_t value = machine.nextKernelHandle;
  machine.nextKernelHandle += 4;
  machine.kernelObjects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

bool RemoveKernelObject(HANDLE handle) {
  return TheMachine().kernelObjects.erase(reinterpret_cast<std::uintptr_t>(handle)) == 1;
}

void SetFileEventHook(std::function<void(FileEvent, const std::wstring&)> hook) {
  TheMachine().fileEventHook = std::move(hook);
}

void RaiseFileEvent(FileEvent event, std::wstring_view windowsPath) {
  Machine& machine = TheMachine();
  if (!machine.fileEventHook || machine.inFileEventHook) return;
  machine.inFileEventHook = true;
  // The hook's own calls raise nothing; it is done when it returns or throws.
  struct Leave {
    ~Leave() { TheMachine().inFileEventHook = false; }
  } leave;
  machine.fileEventHook(event, FullWindowsPath(windowsPath));
}

void InjectedFault(const char* function) {
  Machine& machine = TheMachine();
  if (!machine.throwOnCall.empty() && machine.throwOnCall == function) {
    if (machine.throwAfter > 0) {
      --machine.throwAfter;
      return;
    }
    machine.throwOnCall.clear();
    throw std::runtime_error(machine.throwMessage);
  }
}

std::optional<DWORD> InjectedFailure(const char* function) {
  Machine& machine = TheMachine();
  if (machine.failCall.empty() || machine.failCall != function) return std::nullopt;
  if (machine.failCallSkips > 0) {
    --machine.failCallSkips;
    return std::nullopt;
  }
  machine.failCall.clear();
  return machine.failCallError;
}

void FailCall(std::string functionName, DWORD error, int succeedFirst) {
  TheMachine().failCall = std::move(functionName);
  TheMachine().failCallSkips = succeedFirst;
  TheMachine().failCallError = error;
}

void ThrowOnNextCall(std::string functionName, std::string message, std::size_t callsLetThrough) {
  TheMachine().throwOnCall = std::move(functionName);
  TheMachine().throwMessage = std::move(message);
  TheMachine().throwAfter = callsLetThrough;
}

}  // namespace standin

namespace {
thread_local DWORD lastError = 0;
}

extern "C" DWORD GetLastError() { return lastError; }
extern "C" void SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }
