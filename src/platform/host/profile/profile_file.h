// One profile call's view of its file: located, opened, parsed, and written back when changed.
// Nothing is cached between calls, so every call sees what is on disk.
#pragma once

#include <filesystem>

#include "files/share_mode.h"
#include "platform/win32.h"
#include "profile/ini_document.h"
#include "profile/text_encoding.h"

namespace standin::profile {

enum class ProfileAccess { Read, Write };

struct ProfileFile {
  std::filesystem::path hostPath;
  bool existed = false;
  TextEncoding encoding = TextEncoding::Ansi;
  IniDocument document;
  // The call's open of the file, for the share-mode rule.
  ShareClaim claim;
};

// Opens the file as kernel32 does: a bare file name lives in the Windows folder, a null name is
// win.ini there, and a link under the name is followed to its target, as on Windows. A missing
// file in an existing folder opens as an empty profile (last error 2); an existing one leaves a
// read's last error untouched and sets a write's to 0. False, with the last error set, when the
// folder is missing (3), the name is a folder (5), another open of the file does not share what
// the call asks for (32), or a write is asked of a read-only file (5).
bool OpenProfile(LPCWSTR fileName, ProfileAccess access, ProfileFile& profile);

// Rewrites the whole file from the document, keeping its encoding (a new or empty file is ANSI).
// False, with the last error set, when the file could not be replaced; it is then unchanged.
bool SaveProfile(const ProfileFile& profile);

}  // namespace standin::profile
