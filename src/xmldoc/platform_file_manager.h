// The XML library reads documents and their external entities and writes serialised documents
// through its file manager. Ours reaches files only through the Windows file API of
// src/platform/win32.h, so that the library's files are the installer's files in both builds:
// Windows paths, the read-only attribute and share modes mean the same for XML as for the rest.
#pragma once

#include <string>

namespace xmldoc {

class PlatformFileManager;

// Puts the platform file manager in the XML library's place, or finds it there. Call after each
// successful XMLPlatformUtils::Initialize; the library deletes it again at its final Terminate,
// so the answer lasts as long as the caller's initialisation.
PlatformFileManager& UsePlatformFileManager();

// The document the manager's next parse starts from (empty: none). It is read wherever it lies;
// every other file the parser reads (a grammar, an entity) must be on one of this machine's
// drives, judged by the full path opened and by the path the opened handle holds, so that no
// reference reaches a share or a host, however spelled. The installation would otherwise
// authenticate to that host as the installing administrator or as the machine, or wait on it.
void SetParsedDocument(PlatformFileManager& manager, const std::wstring& path);

}  // namespace xmldoc
