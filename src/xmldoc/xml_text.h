// Text between the library's wide strings and the XML library's XMLCh strings.
//
// XMLCh is char16_t in the host build and wchar_t (UTF-16) in the Windows build; both are UTF-16
// code units, so one compile-time branch picks a plain copy or the UTF-16 conversion. Both
// branches compile in both builds (the functions are not templates), hence the iterator copies.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <xercesc/util/XercesDefs.hpp>

#include "text/unicode.h"

namespace xmldoc {

// Appends the wide text of an XML string, its surrogate pairs joined where wchar_t is UTF-32.
inline void AppendWide(std::wstring& out, std::basic_string_view<XMLCh> view) {
  if constexpr (std::is_same_v<XMLCh, wchar_t>) {
    out.append(view.begin(), view.end());
  } else {
    unicode::AppendFromUtf16(out, std::u16string_view(reinterpret_cast<const char16_t*>(view.data()), view.size()));
  }
}

// The wide text of an XML string.
inline std::wstring ToWide(std::basic_string_view<XMLCh> view) {
  std::wstring out;
  AppendWide(out, view);
  return out;
}

// The same for a null-terminated one; empty for a null pointer.
inline std::wstring ToWide(const XMLCh* text) {
  return text == nullptr ? std::wstring() : ToWide(std::basic_string_view<XMLCh>(text));
}

// The XML string of a wide text.
inline std::basic_string<XMLCh> ToXml(std::wstring_view text) {
  if constexpr (std::is_same_v<XMLCh, wchar_t>) {
    return std::basic_string<XMLCh>(text.begin(), text.end());
  } else {
    std::u16string units = unicode::ToUtf16(text);
    return std::basic_string<XMLCh>(units.begin(), units.end());
  }
}

}  // namespace xmldoc
