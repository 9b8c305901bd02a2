#include "xmldoc/standard_output.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include "text/unicode.h"

namespace xmldoc {

// Standard output is where the layer reports; a report it cannot write has nowhere else to go, and
// the caller's result (a failed load or save) does not depend on it.
void WriteToStandardOutput(std::wstring_view text) {
  if constexpr (sizeof(wchar_t) == 2) {
    static_cast<void>(std::fputws(std::wstring(text).c_str(), stdout));
  } else {
    std::string bytes = unicode::ToUtf8(text);
    static_cast<void>(std::fwrite(bytes.data(), 1, bytes.size(), stdout));
  }
  static_cast<void>(std::fflush(stdout));
}

}  // namespace xmldoc
