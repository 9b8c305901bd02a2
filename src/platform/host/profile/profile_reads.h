// The profile reads over a parsed document, filling the caller's buffer as kernel32 does; finding
// and opening the file is the caller's part. Lists are NUL-terminated strings with one more NUL at
// the end; a list that does not fit is cut and still ends with two NULs inside the buffer, and its
// count is then size-2.
#pragma once

#include <cstdint>
#include <string>

#include "inifile/ini_document.h"

namespace standin::profile {

// The default a key read falls back on: it loses its trailing blanks (only blanks; a lone blank
// stays) when a key is asked for; that of a key list is taken as passed. Empty for none.
std::wstring ReadDefault(const wchar_t* key, const wchar_t* defaultValue);

// GetPrivateProfileStringW: every section name for a null section, the names of a section's keys
// that have a value for a null key, else the key's value without one pair of quotes around it; the
// default when the key or section is missing.
std::uint32_t ReadString(const inifile::IniDocument& document, const wchar_t* section, const wchar_t* key,
                         const wchar_t* defaultValue, wchar_t* buffer, std::uint32_t size);

// GetPrivateProfileStringW when the file cannot be opened: the default as it is (trimmed as above),
// quotes and all; nothing without a default.
std::uint32_t ReadUnopened(const wchar_t* key, const wchar_t* defaultValue, wchar_t* buffer, std::uint32_t size);

// GetPrivateProfileSectionW (withValues: "name=value" entries) and the key list of a section: the
// first section of that name, comment lines left out. An empty list for a missing section.
std::uint32_t ListSection(const inifile::IniDocument& document, std::wstring_view section, wchar_t* buffer,
                          std::uint32_t size, bool withValues);

// Every named section, in file order, repeats included.
std::uint32_t ListSectionNames(const inifile::IniDocument& document, wchar_t* buffer, std::uint32_t size);

// GetPrivateProfileIntW: the key's text read as the native integer conversion reads it (leading
// blanks and controls skipped, a sign, a 0x / 0o / 0b prefix, digits up to the first that does
// not belong, wrapping around in 32 bits); the default when the key has no text.
std::uint32_t ReadInteger(const inifile::IniDocument& document, const wchar_t* section, const wchar_t* key,
                          std::int32_t defaultValue);

// GetPrivateProfileStructW: a structure is stored as hex digits, two per byte, followed by a
// checksum byte (the sum of the bytes, modulo 256). It reads back only with the same size and a
// matching checksum; a missing key reads as an empty text, which has the wrong length.
enum class StructRead { Read, BadLength, InvalidData };
StructRead ReadStruct(const inifile::IniDocument& document, std::wstring_view section, std::wstring_view key,
                      void* data, std::uint32_t size);

}  // namespace standin::profile
