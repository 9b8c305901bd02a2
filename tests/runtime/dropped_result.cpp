// Compiled, not run: with DROP_RESULT it drops a Result, which the project's warnings-as-errors
// must refuse; without it, it looks at the same Result and must build.
#include "runtime/result.h"

namespace {
runtime::Result Remove() { return runtime::Result::Win32(ERROR_ACCESS_DENIED, L"C:\\Pelmo\\Pelmo.ini"); }
}  // namespace

int main() {
#ifdef DROP_RESULT
  Remove();
  return 0;
#else
  return Remove().Ok() ? 0 : 1;
#endif
}
