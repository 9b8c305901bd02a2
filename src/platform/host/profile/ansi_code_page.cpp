// The machine's ANSI code page, 1252 (Western European): the profile functions' 8-bit files,
// MultiByteToWideChar and WideCharToMultiByte for CP_ACP, and a check for hosts that ask what a
// description would write into an 8-bit INI file.
#include <algorithm>

#include "control.h"
#include "kernel/machine.h"
#include "profile/code_page_1252.h"
#include "text/unicode.h"

namespace standin {

const inifile::AnsiCodePage& MachineAnsiCodePage() {
  static const inifile::AnsiCodePage codePage{FromCodePage1252, ToCodePage1252};
  return codePage;
}

bool AnsiCodePageHolds(std::wstring_view text) { return FromCodePage1252(ToCodePage1252(text)) == text; }

}  // namespace standin

namespace {

// The converted length, or, with room, the count copied; a result that does not fit fails with
// ERROR_INSUFFICIENT_BUFFER as the platform's conversions do.
template <typename Unit>
int Deliver(const std::basic_string<Unit>& converted, Unit* out, int room) {
  int size = static_cast<int>(converted.size());
  if (room == 0) return size;
  if (size > room) return standin::Fail(ERROR_INSUFFICIENT_BUFFER, 0);
  std::copy(converted.begin(), converted.end(), out);
  return size;
}

}  // namespace

extern "C" int MultiByteToWideChar(UINT CodePage, DWORD /*dwFlags*/, LPCCH lpMultiByteStr, int cbMultiByte,
                                   LPWSTR lpWideCharStr, int cchWideChar) {
  if (CodePage != CP_ACP || lpMultiByteStr == nullptr || cbMultiByte < -1 || cchWideChar < 0) {
    return standin::Fail(ERROR_INVALID_PARAMETER, 0);
  }
  std::string_view bytes = cbMultiByte == -1
                               ? std::string_view(lpMultiByteStr, std::char_traits<char>::length(lpMultiByteStr) + 1)
                               : std::string_view(lpMultiByteStr, static_cast<std::size_t>(cbMultiByte));
  return Deliver(standin::FromCodePage1252(bytes), lpWideCharStr, cchWideChar);
}

extern "C" int WideCharToMultiByte(UINT CodePage, DWORD /*dwFlags*/, LPCWCH lpWideCharStr, int cchWideChar,
                                   LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                                   LPBOOL lpUsedDefaultChar) {
  // The look-alikes and '?' of the code page only; no other default character, no report of it.
  if (CodePage != CP_ACP || lpWideCharStr == nullptr || cchWideChar < -1 || cbMultiByte < 0 ||
      lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr) {
    return standin::Fail(ERROR_INVALID_PARAMETER, 0);
  }
  std::wstring_view text = cchWideChar == -1
                               ? std::wstring_view(lpWideCharStr, std::char_traits<wchar_t>::length(lpWideCharStr) + 1)
                               : std::wstring_view(lpWideCharStr, static_cast<std::size_t>(cchWideChar));
  return Deliver(standin::ToCodePage1252(text), lpMultiByteStr, cbMultiByte);
}
