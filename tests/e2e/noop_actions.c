// The DLL of the benchmark's no-op package (scripts/benchmark --wine): an immediate and a deferred
// action that return at once. What an installation of it takes beyond one without custom actions
// is what the installer spends on any DLL action (extracting the DLL, starting its custom-action
// host, loading the DLL and calling in), the floor the library's own actions stand on. It takes
// the session as a plain number and imports nothing from msi.dll, so that loading it costs no more
// than the smallest DLL an action could be.
#include <windows.h>

__declspec(dllexport) UINT __stdcall NoopImmediate(ULONG session) {
  (void)session;
  return ERROR_SUCCESS;
}

__declspec(dllexport) UINT __stdcall NoopDeferred(ULONG session) {
  (void)session;
  return ERROR_SUCCESS;
}
