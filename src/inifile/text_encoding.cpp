#include "inifile/text_encoding.h"

#include "text/unicode.h"

namespace inifile {

namespace {

using unicode::kUtf16BeMark;
using unicode::kUtf16LeMark;
using unicode::kUtf8Mark;

std::string SwapByteOrder(std::string_view bytes) {
  std::string swapped(bytes.substr(0, bytes.size() & ~std::size_t{1}));
  for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  return swapped;
}

}  // namespace

DecodedText DecodeProfileBytes(std::string_view bytes, const AnsiCodePage& ansi) {
  if (bytes.starts_with(kUtf8Mark)) {
    return {TextEncoding::Utf8, unicode::FromUtf8(bytes.substr(kUtf8Mark.size()))};
  }
  if (bytes.starts_with(kUtf16LeMark)) {
    return {TextEncoding::Utf16Le, unicode::FromUtf16LeBytes(bytes.substr(kUtf16LeMark.size()))};
  }
  if (bytes.starts_with(kUtf16BeMark)) {
    return {TextEncoding::Utf16Be, unicode::FromUtf16LeBytes(SwapByteOrder(bytes.substr(kUtf16BeMark.size())))};
  }
  return {TextEncoding::Ansi, ansi.decode(bytes)};
}

std::string EncodeProfileText(TextEncoding encoding, std::wstring_view text, const AnsiCodePage& ansi) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return std::string(kUtf8Mark) + unicode::ToUtf8(text);
    case TextEncoding::Utf16Le:
      return std::string(kUtf16LeMark) + unicode::ToUtf16LeBytes(text);
    case TextEncoding::Utf16Be:
      return std::string(kUtf16BeMark) + SwapByteOrder(unicode::ToUtf16LeBytes(text));
    case TextEncoding::Ansi:
      break;
  }
  return ansi.encode(text);
}

}  // namespace inifile
