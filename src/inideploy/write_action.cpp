#include "inideploy/write_action.h"

#include <cstdint>
#include <vector>

#include "fsutil/file_content.h"
#include "fsutil/file_path.h"
#include "fsutil/profile_file.h"
#include "fsutil/target_file.h"
#include "inideploy/backup_set.h"
#include "inideploy/deployment_ini.h"
#include "inideploy/description_record.h"
#include "inideploy/link_guard.h"
#include "inideploy/local_files.h"
#include "inideploy/resolution.h"
#include "inideploy/write_ini_action_data.h"
#include "platform/unicode.h"
#include "runtime/win32_calls.h"
#include "xmldoc/xml_document_file.h"

namespace inideploy {

using xmldoc::Element;

namespace {

constexpr std::wstring_view kLanguageSectionStem = L"Directories";

bool KeepsExistingKey(const Element& data, fsutil::ProfileFile& file, const std::wstring& section,
                      const std::wstring& key) {
  return data.GetAttribute(L"Overwrite") == L"no" && file.HasKey(section, key);
}

// A line break in a name or value would end its line in the INI file and start another: a typed
// value could add keys or whole sections the product trusts.
bool HasLineBreak(const std::wstring& text) { return text.find_first_of(L"\r\n") != std::wstring::npos; }

bool RefusesSection(runtime::CustomActionSession& session, const std::wstring& section) {
  if (!HasLineBreak(section)) return false;
  session.LogLine(L"    !=> The section name holds a line break, section not written");
  return true;
}

std::wstring NonAsciiCharacters(const std::wstring& text) {
  std::wstring characters;
  for (wchar_t c : text) {
    if (static_cast<std::uint32_t>(c) > 0x7F) characters += c;
  }
  return characters;
}

// An 8-bit file (one the user's product left without a byte-order mark) holds only what the
// system's code page can: other characters are stored as look-alikes or "?". Blanks and quotes
// around a value do not read back, so only the characters beyond ASCII are compared; a value the
// read would cut is not compared at all.
void ReportLostText(runtime::CustomActionSession& session, fsutil::ProfileFile& file, const std::wstring& section,
                    const std::wstring& key, const std::wstring& value) {
  std::wstring wanted = NonAsciiCharacters(value);
  if (wanted.empty() || value.size() > fsutil::kLongestValueRead) return;
  if (NonAsciiCharacters(file.ReadValue(section, key).value_or(L"")) == wanted) return;
  session.LogLine(L"        !=> The file cannot hold every character of the value, some are lost");
}

// A profile write that fails (folder missing, file read-only or held by the running product)
// says so; the run goes on with the next key.
void LogProfileFailure(runtime::CustomActionSession& session, bool written, const std::wstring& what,
                       const fsutil::ProfileFile& file) {
  if (written) return;
  session.LogLine(L"        !=> Failed to write %s to %s, error %u", what, file.Path(), file.WriteError());
}

// Writes the key with its value unless one of them holds a line break.
void WriteKey(runtime::CustomActionSession& session, const Element& data, fsutil::ProfileFile& file,
              const std::wstring& section, const std::wstring& key) {
  std::wstring value = data.Text();
  if (HasLineBreak(key) || HasLineBreak(value)) {
    session.LogLine(L"        !=> The key or its value holds a line break, key not written");
    return;
  }
  bool written = file.SetValue(section, key, value);
  LogProfileFailure(session, written, L"key " + key, file);
  if (written) ReportLostText(session, file, section, key, value);
}

// A section the description lists without keys must exist afterwards. Keys a user's product
// already keeps there (its colours, its user interface) are the user's settings and stay, also
// when the file has the section twice and the first header is empty: writing an empty list would
// clear every header of that name. Only a missing section is written.
void EnsureSection(runtime::CustomActionSession& session, fsutil::ProfileFile& file, const std::wstring& section) {
  if (file.HasSection(section)) return;
  LogProfileFailure(session, file.WriteEmptySection(section), L"section " + section, file);
}

void RemoveSection(runtime::CustomActionSession& session, fsutil::ProfileFile& file, const std::wstring& section) {
  LogProfileFailure(session, file.RemoveSection(section), L"the removal of section " + section, file);
}

bool IsLanguageSection(const std::wstring& name) {
  return name.find(kLanguageSectionStem) != std::wstring::npos && name != kLanguageSectionStem;
}

// Every section: its keys, or an empty section when it has none; a key marked Overwrite="no"
// that the file already holds stays as it is. A standalone language pack writes only the language
// sections ("Directories" followed by a language code) and no empty ones; a language section whose
// first stored entry is its own name is the mark of a removed language: the section goes.
void WriteSections(runtime::CustomActionSession& session, const Element& file, fsutil::ProfileFile& ini,
                   bool standaloneLanguagePack) {
  if (standaloneLanguagePack) session.LogLine(L"   => This is a standalone language pack.");
  for (const Element* section : file.Descendants(L"Section")) {
    std::wstring name = section->GetAttribute(L"Name");
    if (standaloneLanguagePack && !IsLanguageSection(name)) continue;
    session.LogLine(L"    ==> Section: %s", name);
    if (RefusesSection(session, name)) continue;
    if (standaloneLanguagePack && ini.FirstEntry(name) == name) {
      session.LogLine(L"    ==> Removing Section: %s", name);
      RemoveSection(session, ini, name);
      continue;
    }
    xmldoc::ElementWalk data = section->Descendants(L"Data");
    if (data.begin() == data.end() && !standaloneLanguagePack) {
      EnsureSection(session, ini, name);
      continue;
    }
    for (const Element* entry : data) {
      std::wstring key = entry->GetAttribute(L"Key");
      session.LogLine(L"      ==> Key: %s", key);
      if (KeepsExistingKey(*entry, ini, name, key)) {
        session.LogLine(L"        ==> Exists, will not overwrite.");
        continue;
      }
      if (standaloneLanguagePack) session.LogLine(L"    ==> Adding Section: %s", name);
      WriteKey(session, *entry, ini, name, key);
    }
  }
}

// Creates a missing Unicode file, holding only the UTF-16LE byte-order mark: the profile
// functions keep writing wide text into such a file. False when it cannot be created.
bool PrepareUnicodeFile(runtime::CustomActionSession& session, fsutil::TargetFile& target) {
  if (runtime::Result created = target.Replace(unicode::kUtf16LeMark); !created.Ok()) {
    session.LogLine(L"  !=> Failed to create %s", target.Path());
    session.LogLine(L"  !=> Error %u creating %s", created.Code(), target.Path());
    return false;
  }
  session.LogLine(L"  => Created Unicode %s", target.Path());
  return true;
}

// The file's changes reach the disk together or not at all. True when the file could be written
// and every change reached it.
bool SaveFile(runtime::CustomActionSession& session, fsutil::ProfileFile& ini) {
  if (runtime::Result saved = ini.Save(); !saved.Ok()) {
    session.LogLine(L"    !=> Failed to write %s, error %u: it keeps its former content", ini.Path(), saved.Code());
    return false;
  }
  // A file that could not be opened for writing (read-only, held, its folder missing) has had its
  // writes refused one by one, each logged, and nothing to save.
  return ini.WriteError() == ERROR_SUCCESS;
}

// AddACE opens to every user only the file this run has just written (and never a folder, which
// the grant itself refuses): a file whose write failed is not the one the description meant.
void GrantWrite(runtime::CustomActionSession& session, const fsutil::TargetFile& target, bool written) {
  if (!written) {
    session.LogLine(L"    !=> Not granting GENERIC_WRITE on %s: it was not written", target.Path());
    return;
  }
  // A refused grant must not read as granted: the users would find the file locked.
  if (runtime::Result granted = target.GrantToEveryUser(GENERIC_WRITE); granted.Ok()) {
    session.LogLine(L"    ==> ACE: GRANT_ACCESS GENERIC_WRITE");
  } else {
    session.LogLine(L"    !=> Failed to grant GENERIC_WRITE on %s, error %u", target.Path(), granted.Code());
  }
}

// True, with a " !=> " line, for a path holding a control character: no file has such a name, and
// the backup manifest, one line per file, must never record one.
bool RefusesControlCharacters(runtime::CustomActionSession& session, const std::wstring& path) {
  if (!fsutil::HoldsControlCharacter(path)) return false;
  session.LogLine(L"  !=> Refused %s: the path holds a control character", fsutil::OnOneLine(path));
  return true;
}

// A File's Name must name a file in its Path. Empty, it leaves the folder itself; Windows drops a
// name's trailing dots and blanks, so one of only those ("." and ".." among them) names the folder
// or the one above; a separator leads into another folder.
bool RefusesFileName(runtime::CustomActionSession& session, const std::wstring& name, const std::wstring& path) {
  if (name.find_first_not_of(L". ") != std::wstring::npos && name.find_first_of(L"\\/") == std::wstring::npos) {
    return false;
  }
  session.LogLine(L"  !=> Refused %s: the Name \"%s\" names no file of its own in the Path", path, name);
  return true;
}

// True, with a " !=> " line, for a file too large to read: it is neither backed up nor written, as
// a file that cannot be read.
bool RefusesSize(runtime::CustomActionSession& session, const fsutil::TargetFile& target) {
  std::uint64_t size = target.Size().value_or(0);
  if (size <= fsutil::kLargestFileRead) return false;
  session.LogLine(L"  !=> Refused %s: it holds %u bytes, more than the %u a file the actions read may hold",
                  target.Path(), size, fsutil::kLargestFileRead);
  return true;
}

// Writes every File in document order (a standalone language pack only the product INI file,
// and of it only the language sections) and returns the product INI file's path, empty when the
// description names none. Each file goes into the backup set before it changes. Every kind of run
// writes in place: what the description does not name (the user's keys and sections, another
// product's, a language pack's) and the keys it keeps stay as they are.
std::wstring WriteIniFiles(runtime::CustomActionSession& session, const xmldoc::Document& document,
                           bool standaloneLanguagePack, BackupSet& backups) {
  std::wstring productIni;
  for (const Element* file : document.Elements(L"File")) {
    std::wstring name = file->GetAttribute(L"Name");
    std::wstring path = fsutil::FilePath(file->GetAttribute(L"Path")).Combine(name);
    if (name != kProductIniName && standaloneLanguagePack) continue;
    if (RefusesControlCharacters(session, path)) continue;
    session.LogLine(L"  ==> File: %s", path);
    if (RefusesFileName(session, name, path)) continue;
    if (name == kProductIniName) productIni = path;
    bool grants = file->GetAttribute(L"AddACE") == L"yes";
    fsutil::TargetFile target = OpenTarget(path, grants ? WRITE_DAC : 0);
    if (RefusedThroughLink(session, target) || RefusesSize(session, target) || !backups.KeepFile(target)) continue;

    // A language pack adds to the parent product's file; it never starts one of its own. A file
    // of no bytes (an interrupted write left it) holds nothing to keep and is started as a
    // missing one is, or its keys would be written as 8-bit text.
    if (file->GetAttribute(L"Unicode") == L"yes" && (target.Missing() || target.Size() == std::uint64_t{0}) &&
        !standaloneLanguagePack && !PrepareUnicodeFile(session, target)) {
      continue;
    }

    fsutil::ProfileFile ini(target);
    WriteSections(session, *file, ini, standaloneLanguagePack);
    bool written = SaveFile(session, ini);
    if (grants) GrantWrite(session, target, written);
  }
  return productIni;
}

// The description's former file goes into the backup set, unless it is reached through a link or
// the set refuses its path (false). It is let go before the description replaces it: a file that
// is open cannot be replaced.
bool KeepDescription(runtime::CustomActionSession& session, const WriteIniActionData& data, BackupSet& backups) {
  fsutil::TargetFile kept = OpenTarget(data.targetDocument);
  return !RefusedThroughLink(session, kept) && backups.KeepFile(kept);
}

// The description goes beside the package's other documents as it was found, unresolved, so
// that later runs (another user's, a repair, a change of features) resolve it for themselves,
// with the record of the product and version that placed it: a later version passes it over for
// its own. It replaces the file there whole or not at all.
void PlaceDescription(runtime::CustomActionSession& session, const WriteIniActionData& data) {
  if (!data.description) {
    session.LogLine(L" !=> No unresolved description to copy to %s", data.targetDocument);
    return;
  }
  // A folder that cannot be made shows in the replacement's error.
  if (RefusedFolderThroughLink(session, fsutil::FilePath(data.targetDocument).ParentFolder())) return;
  // Opened again: a folder made just now holds what the first open could not.
  fsutil::TargetFile target = OpenTarget(data.targetDocument);
  if (RefusedThroughLink(session, target)) return;
  runtime::Result placed =
      target.Replace(WithPlacementRecord(*data.description, {data.productCode, data.productVersion}));
  if (!placed.Ok()) {
    session.LogLine(L" !=> Failed to copy the description to %s, error %u", data.targetDocument, placed.Code());
    return;
  }
  session.LogLine(L"  => Placed the description at %s, for ProductCode %s version %s", data.targetDocument,
                  data.productCode, data.productVersion);
}

// The resolved document as the prepare action handed it over, parsed with nothing read beside it;
// null, with the lines that say why, when it cannot be used.
xmldoc::Document* LoadResolvedDocument(runtime::CustomActionSession& session, xmldoc::XmlDocumentFile& file,
                                       const WriteIniActionData& data) {
  xmldoc::Document* document = nullptr;
  if (runtime::Result loaded = xmldoc::OpenSelfContainedDocument(file, data.runName, data.resolved, document);
      !loaded.Ok()) {
    session.LogLine(L" !=> Failed to load the resolved description of %s: %s", data.runName, loaded.Message());
  }
  return document;
}

}  // namespace

void WriteIni(runtime::CustomActionSession& session) {
  WriteIniActionData data = ReadWriteIniActionData(session);
  session.LogLine(L" => Inifile Temp Document: %s", data.resolved.empty() ? std::wstring() : data.runName);
  session.LogLine(L" => Standlone language pack: %s", data.slpValue);
  session.LogLine(L" => Target Ini File: %s", data.targetDocument);
  session.LogLine(L" => Deploy Ini: %s", data.deployIni.value_or(L""));

  if (data.resolved.empty()) {
    session.LogLine(L" !=> No document provided");
    session.LogLine(L" !=> %s", data.runName);
    return;
  }
  xmldoc::XmlDocumentFile file;
  xmldoc::Document* document = LoadResolvedDocument(session, file, data);
  if (document == nullptr) return;
  std::wstring setFolder = RunFolder(data.runName);
  if (setFolder.empty()) {
    session.LogLine(L" !=> No backup set for the run %s: not the name of a run, or no temporary folder",
                    fsutil::OnOneLine(data.runName));
  }
  if (!setFolder.empty()) DeleteAbandonedSets(session, data.runName);
  BackupSet backups(session, setFolder);
  std::wstring productIni = WriteIniFiles(session, *document, data.slpValue == L"1", backups);
  if (data.deployIni && !RefusesControlCharacters(session, *data.deployIni)) {
    ApplyDeploymentIni(session, {*data.deployIni, data.deployment.value_or(std::string())}, productIni, backups);
  }
  if (!data.targetDocument.empty() && !RefusesControlCharacters(session, data.targetDocument) &&
      KeepDescription(session, data, backups)) {
    PlaceDescription(session, data);
  }
  session.LogLine(L"PlmWriteIni complete");
}

}  // namespace inideploy
