#include "inideploy/section_writer.h"

#include <cstdint>
#include <vector>

#include "inideploy/dom_helpers.h"
#include "inideploy/element_list.h"
#include "inideploy/profile_read.h"

namespace inideploy {

using xercesc::DOMElement;

namespace {

constexpr std::wstring_view kLanguageSectionStem = L"Directories";
// The profile read's buffer holds values up to this length; longer ones come back cut.
constexpr std::size_t kLongestReadBack = 2079;

bool KeepsExistingKey(const DOMElement* data, fsutil::ProfileFile& file, const std::wstring& section,
                      const std::wstring& key) {
  return GetAttribute(data, L"Overwrite") == L"no" && ProfileKeyExists(file, section, key);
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
// around a value do not read back, so only the characters beyond ASCII are compared.
void ReportLostText(runtime::CustomActionSession& session, fsutil::ProfileFile& file, const std::wstring& section,
                    const std::wstring& key, const std::wstring& value) {
  std::wstring wanted = NonAsciiCharacters(value);
  if (wanted.empty() || value.size() > kLongestReadBack) return;
  if (NonAsciiCharacters(ReadProfileString(file, section, key, nullptr)) == wanted) return;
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
void WriteKey(runtime::CustomActionSession& session, const DOMElement* data, fsutil::ProfileFile& file,
              const std::wstring& section, const std::wstring& key) {
  std::wstring value = GetElementText(data);
  if (HasLineBreak(key) || HasLineBreak(value)) {
    session.LogLine(L"        !=> The key or its value holds a line break, key not written");
    return;
  }
  bool written = file.WriteString(section.c_str(), key.c_str(), value.c_str());
  LogProfileFailure(session, written, L"key " + key, file);
  if (written) ReportLostText(session, file, section, key, value);
}

// A section the description lists without keys must exist afterwards. Keys a user's product
// already keeps there (its colours, its user interface) are the user's settings and stay, also
// when the file has the section twice and the first header is empty: writing an empty list would
// clear every header of that name. Only a missing section is written.
void EnsureSection(runtime::CustomActionSession& session, fsutil::ProfileFile& file, const std::wstring& section) {
  if (HasSection(file, section)) return;
  const wchar_t noEntries[2] = {L'\0', L'\0'};
  LogProfileFailure(session, file.WriteSection(section.c_str(), noEntries), L"section " + section, file);
}

// A structure written without a key removes the section, as a string written without one does.
void RemoveSection(runtime::CustomActionSession& session, fsutil::ProfileFile& file, const std::wstring& section) {
  LogProfileFailure(session, file.WriteString(section.c_str(), nullptr, nullptr), L"the removal of section " + section,
                    file);
}

bool IsLanguageSection(const std::wstring& name) {
  return name.find(kLanguageSectionStem) != std::wstring::npos && name != kLanguageSectionStem;
}

}  // namespace

void WriteSections(runtime::CustomActionSession& session, const DOMElement* file, fsutil::ProfileFile& ini) {
  for (const DOMElement* section : ElementsNamed(file, L"Section")) {
    std::wstring name = GetAttribute(section, L"Name");
    session.LogLine(L"    ==> Section: %s", name);
    if (RefusesSection(session, name)) continue;
    std::vector<DOMElement*> data = ElementsNamed(section, L"Data");
    if (data.empty()) {
      EnsureSection(session, ini, name);
      continue;
    }
    for (const DOMElement* entry : data) {
      std::wstring key = GetAttribute(entry, L"Key");
      session.LogLine(L"      ==> Key: %s", key);
      if (KeepsExistingKey(entry, ini, name, key)) {
        session.LogLine(L"        ==> Exists, will not overwrite.");
      } else {
        WriteKey(session, entry, ini, name, key);
      }
    }
  }
}

void WriteLanguagePackSections(runtime::CustomActionSession& session, const DOMElement* file,
                               fsutil::ProfileFile& ini) {
  session.LogLine(L"   => This is a standalone language pack.");
  for (const DOMElement* section : ElementsNamed(file, L"Section")) {
    std::wstring name = GetAttribute(section, L"Name");
    if (!IsLanguageSection(name)) continue;
    session.LogLine(L"    ==> Section: %s", name);
    if (RefusesSection(session, name)) continue;
    if (FirstSectionEntry(ini, name) == name) {
      session.LogLine(L"    ==> Removing Section: %s", name);
      RemoveSection(session, ini, name);
      continue;
    }
    for (const DOMElement* entry : ElementsNamed(section, L"Data")) {
      std::wstring key = GetAttribute(entry, L"Key");
      session.LogLine(L"      ==> Key: %s", key);
      if (KeepsExistingKey(entry, ini, name, key)) {
        session.LogLine(L"        ==> Exists, will not overwrite.");
      } else {
        session.LogLine(L"    ==> Adding Section: %s", name);
        WriteKey(session, entry, ini, name, key);
      }
    }
  }
}

}  // namespace inideploy
