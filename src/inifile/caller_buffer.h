// Filling a caller's character buffer cell by cell as kernel32 does, so that what lands in the
// buffer (NULs included) and the counts returned are the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace inifile {

// At most size-1 characters and a NUL; nothing for a size of 0.
void CopyTruncated(wchar_t* buffer, std::wstring_view text, std::uint32_t size);

// A value as a read returns it: with stripQuotes, one pair of matching single or double quotes
// around it is dropped (when the whole value fits).
void CopyEntry(wchar_t* buffer, std::wstring_view value, std::uint32_t size, bool stripQuotes);

// The text CopyEntry leaves for a buffer of longest + 1 characters: for readers of values that take
// no buffer. The closing quote goes as the last character copied whenever the text after the
// opening one is at most one longer than `longest`, so a value that loses its closing quote to the
// cut loses the character before it instead.
std::wstring ValueAsRead(std::wstring_view value, std::size_t longest);

// The characters before the first NUL of a filled buffer.
std::uint32_t TextLength(const wchar_t* buffer);

}  // namespace inifile
