/*
 * Recognises an encoding from a text's first bytes, trying the UTF-8 mark first, then UTF-16LE,
 * then UTF-16BE; without a mark, OpeningWith guesses 16-bit byte order from whether the expected
 * first character comes before or after a NUL.
 */
#include "text/byte_order.h"

namespace text {

Opening ByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return {Encoding::Utf8, kUtf8Mark.size()};
  if (bytes.starts_with(kUtf16LeMark)) return {Encoding::Utf16Le, kUtf16LeMark.size()};
  if (bytes.starts_with(kUtf16BeMark)) return {Encoding::Utf16Be, kUtf16BeMark.size()};
  return {};
}

Opening OpeningWith(std::string_view bytes, char first) {
  Opening marked = ByteOrderMark(bytes);
  if (marked.markSize != 0 || bytes.size() < 2) return marked;
  if (bytes[0] == first && bytes[1] == '\0') return {Encoding::Utf16Le, 0};
  if (bytes[0] == '\0' && bytes[1] == first) return {Encoding::Utf16Be, 0};
  return {};
}

}  // namespace text
