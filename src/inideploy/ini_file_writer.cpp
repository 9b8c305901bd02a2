#include "inideploy/ini_file_writer.h"

#include "fsutil/file_path.h"
#include "fsutil/grant_file_access.h"
#include "fsutil/profile_file.h"
#include "inideploy/dom_helpers.h"
#include "inideploy/element_list.h"
#include "inideploy/ini_names.h"
#include "inideploy/link_guard.h"
#include "inideploy/local_files.h"
#include "inideploy/section_writer.h"

namespace inideploy {

using xercesc::DOMElement;

namespace {

// The UTF-16LE byte-order mark: the profile functions keep writing wide text into such a file.
constexpr std::string_view kUnicodeMark{"\xFF\xFE", 2};

// Creates a missing Unicode file; false when it cannot be created.
bool PrepareUnicodeFile(runtime::CustomActionSession& session, const std::wstring& path) {
  if (!WriteWholeFile(path, kUnicodeMark)) {
    DWORD error = GetLastError();
    session.LogLine(L"  !=> Failed to create %s", path);
    session.LogLine(L"  !=> Error %u creating %s", error, path);
    return false;
  }
  session.LogLine(L"  => Created Unicode %s", path);
  return true;
}

// A repair starts the file afresh, but never without a way back to the user's settings in it.
void DeleteForRebuild(runtime::CustomActionSession& session, const std::wstring& path, BackupSet::Keep kept) {
  if (kept == BackupSet::Keep::kFailed) {
    session.LogLine(L"  !=> No backup of %s, not deleting it: its keys are written over it", path);
    return;
  }
  if (kept != BackupSet::Keep::kTaken || !Exists(path)) return;
  if (fsutil::FilePath(path).Delete(false) == FALSE) {
    session.LogLine(L"  !=> Failed to delete %s, error %u", path, GetLastError());
    return;
  }
  session.LogLine(L"  => Deleted %s", path);
}

// The file's changes reach the disk together or not at all.
void SaveFile(runtime::CustomActionSession& session, fsutil::ProfileFile& ini) {
  DWORD error = ini.Save();
  if (error != ERROR_SUCCESS) {
    session.LogLine(L"    !=> Failed to write %s, error %u: it keeps its former content", ini.Path(), error);
  }
}

}  // namespace

std::wstring WriteIniFiles(runtime::CustomActionSession& session, const xercesc::DOMDocument* document,
                           bool standaloneLanguagePack, BackupSet& backups, bool rebuild) {
  std::wstring productIni;
  for (const DOMElement* file : ElementsNamed(document, L"File")) {
    std::wstring name = GetAttribute(file, L"Name");
    std::wstring path = fsutil::FilePath(GetAttribute(file, L"Path")).Combine(name);
    if (name == kProductIniName) {
      productIni = path;
    } else if (standaloneLanguagePack) {
      continue;
    }
    session.LogLine(L"  ==> File: %s", path);
    if (RefusedThroughLink(session, path)) continue;
    BackupSet::Keep kept = backups.KeepFile(path);
    if (rebuild) DeleteForRebuild(session, path, kept);

    // A language pack adds to the parent product's file; it never starts one of its own. A file
    // of no bytes (an interrupted write left it) holds nothing to keep and is started as a
    // missing one is, or its keys would be written as 8-bit text.
    if (GetAttribute(file, L"Unicode") == L"yes" && (!Exists(path) || IsEmptyFile(path)) && !standaloneLanguagePack &&
        !PrepareUnicodeFile(session, path)) {
      continue;
    }

    fsutil::ProfileFile ini(path);
    if (standaloneLanguagePack) {
      WriteLanguagePackSections(session, file, ini);
    } else {
      WriteSections(session, file, ini);
    }
    SaveFile(session, ini);

    if (GetAttribute(file, L"AddACE") == L"yes") {
      // A refused grant must not read as granted: the users would find the file locked.
      DWORD granted = fsutil::GrantFileAccess(path, GENERIC_WRITE);
      if (granted == ERROR_SUCCESS) {
        session.LogLine(L"    ==> ACE: GRANT_ACCESS GENERIC_WRITE");
      } else {
        session.LogLine(L"    !=> Failed to grant GENERIC_WRITE on %s, error %u", path, granted);
      }
    }
  }
  return productIni;
}

}  // namespace inideploy
