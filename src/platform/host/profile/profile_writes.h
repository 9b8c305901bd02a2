// What each profile write does to a parsed document. Each answers whether the document changed,
// so that a call that changes nothing leaves the file's bytes alone; finding, opening and
// replacing the file (and creating a missing one, empty, even when nothing changed) is the
// caller's part. The section name is never null here: the calls refuse a null one before.
#pragma once

#include <cstdint>

#include "inifile/ini_document.h"

namespace standin::profile {

// WritePrivateProfileStringW: a null key removes the first section of the name, a null value the
// first key of the name; else the key is set.
bool WriteString(inifile::IniDocument& document, const wchar_t* section, const wchar_t* key, const wchar_t* value);

// WritePrivateProfileSectionW: the entries are "key=value" strings one after another, each ended
// by a NUL, the list by one more. The section ends up holding exactly those entries (entries
// without '=' are dropped); it exists afterwards even when the list is empty. A null list removes
// the section.
bool WriteSection(inifile::IniDocument& document, const wchar_t* section, const wchar_t* entries);

// WritePrivateProfileStructW: the bytes as hex digits with a checksum byte (see ReadStruct); a
// null key removes the section, null data the key.
bool WriteStruct(inifile::IniDocument& document, const wchar_t* section, const wchar_t* key, const void* data,
                 std::uint32_t size);

}  // namespace standin::profile
