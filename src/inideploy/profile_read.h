// Reads from INI files with the buffer sizes the installation has always used, answered by the
// file held in memory as the profile functions would answer them.
#pragma once

#include <string>

#include "fsutil/profile_file.h"

namespace inideploy {

// A key's value, or the default when it is missing (no default: empty); cut at 2079 characters.
std::wstring ReadProfileString(fsutil::ProfileFile& file, const std::wstring& section, const std::wstring& key,
                               const wchar_t* defaultValue);

// True when the key is in the section of the file, whatever its value (an empty one included).
// A missing file or section answers false, and so does a key whose stored value is the probe's
// own sentinel text.
bool ProfileKeyExists(fsutil::ProfileFile& file, const std::wstring& section, const std::wstring& key);

// The first stored entry of a section (a "key=value" line, or a line without "="); empty when
// the section is missing or has none.
std::wstring FirstSectionEntry(fsutil::ProfileFile& file, const std::wstring& section);

// Whether any section of the file holds a key (comment lines do not count); false when the file
// is missing, empty or holds only blank lines, comments or section headers.
bool HoldsAnyKey(fsutil::ProfileFile& file);

}  // namespace inideploy
