#include "inifile/caller_buffer.h"

#include <algorithm>

namespace inifile {

void CopyTruncated(wchar_t* buffer, std::wstring_view text, std::uint32_t size) {
  if (size == 0) return;
  std::size_t count = std::min<std::size_t>(size - 1, text.size());
  std::copy_n(text.begin(), count, buffer);
  buffer[count] = L'\0';
}

void CopyEntry(wchar_t* buffer, std::wstring_view value, std::uint32_t size, bool stripQuotes) {
  bool quoted = stripQuotes && value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
                value.back() == value.front();
  if (quoted) value.remove_prefix(1);
  CopyTruncated(buffer, value, size);
  // The closing quote is cut off only when it made it into the buffer.
  if (quoted && size >= value.size()) {
    std::uint32_t length = TextLength(buffer);
    if (length > 0) buffer[length - 1] = L'\0';
  }
}

std::wstring ValueAsRead(std::wstring_view value, std::size_t longest) {
  // A buffer one longer than the value holds it whole, as does one of longest + 1 then.
  std::wstring read(std::min(value.size(), longest) + 1, L'\0');
  CopyEntry(read.data(), value, static_cast<std::uint32_t>(read.size()), true);
  read.resize(TextLength(read.data()));
  return read;
}

std::uint32_t TextLength(const wchar_t* buffer) {
  std::uint32_t length = 0;
  while (buffer[length] != L'\0') ++length;
  return length;
}

}  // namespace inifile
