#include "fsutil/profile_file.h"

#include <algorithm>

#include "inifile/caller_buffer.h"

namespace fsutil {

namespace {

std::wstring DecodeAnsi(std::string_view bytes) {
  if (bytes.empty()) return {};
  auto size = static_cast<int>(bytes.size());
  int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), length);
  return text;
}

// Without flags the conversion writes a look-alike or '?' for what the code page lacks, as the
// profile functions do.
std::string EncodeAnsi(std::wstring_view text) {
  if (text.empty()) return {};
  auto size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(std::max(length, 0)), '\0');
  if (length > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

}  // namespace

const inifile::AnsiCodePage& SystemAnsiCodePage() {
  static const inifile::AnsiCodePage codePage{DecodeAnsi, EncodeAnsi};
  return codePage;
}

ProfileFile::ProfileFile(TargetFile& target) : target_(target) { Read(); }

// The profile functions open the file for reading (and writing, to change it) sharing both: a
// missing file in an existing folder reads as an empty one and is created by a write; a file that
// may be read but not written (read-only, or held by an open that does not share writing) still
// answers reads; one that cannot be opened at all holds nothing to read. So does one too large to
// read (ERROR_FILE_TOO_LARGE), which is never loaded.
void ProfileFile::Read() {
  std::string bytes;
  DWORD error = target_.WriteOpenError();
  if (error == ERROR_SUCCESS) error = target_.ReadContent(bytes).Code();
  if (error != ERROR_FILE_NOT_FOUND) writeError_ = error;
  if (error == ERROR_SUCCESS) {
    access_ = Access::ReadWrite;
  } else if (error == ERROR_FILE_NOT_FOUND) {
    access_ = Access::ReadWrite;
    return;
  } else if (error != ERROR_PATH_NOT_FOUND && error != ERROR_FILE_TOO_LARGE && target_.ReadContent(bytes).Ok()) {
    access_ = Access::Read;
  } else {
    return;
  }
  existed_ = true;
  file_ = inifile::ReadIniFile(bytes, SystemAnsiCodePage());
}

void ProfileFile::ReadBackIfNeeded() {
  if (!changedSinceReadBack_ || (file_.document.ReadsBackAsIs() && !lostTextSinceReadBack_)) return;
  file_ = inifile::ReadBack(file_, writtenBytes_, SystemAnsiCodePage());
  changedSinceReadBack_ = false;
  lostTextSinceReadBack_ = false;
}

const inifile::IniDocument* ProfileFile::Document() {
  if (access_ == Access::None) return nullptr;
  ReadBackIfNeeded();
  return &file_.document;
}

bool ProfileFile::HasSection(std::wstring_view section) {
  const inifile::IniDocument* document = Document();
  return document != nullptr && document->FirstSection(section, inifile::Naming::AsGiven) != nullptr;
}

const inifile::IniKey* ProfileFile::FindKey(std::wstring_view section, std::wstring_view key) {
  const inifile::IniDocument* document = Document();
  const inifile::IniKey* found = document != nullptr ? document->FindKey(section, key) : nullptr;
  return found != nullptr && found->value ? found : nullptr;
}

std::optional<std::wstring> ProfileFile::ReadValue(std::wstring_view section, std::wstring_view key) {
  const inifile::IniKey* found = FindKey(section, key);
  if (found == nullptr) return std::nullopt;
  return inifile::ValueAsRead(*found->value, kLongestValueRead);
}

bool ProfileFile::HasKey(std::wstring_view section, std::wstring_view key) { return FindKey(section, key) != nullptr; }

std::wstring ProfileFile::FirstEntry(std::wstring_view section) {
  const inifile::IniDocument* document = Document();
  const inifile::IniSection* found =
      document != nullptr ? document->FirstSection(section, inifile::Naming::AsGiven) : nullptr;
  if (found == nullptr) return {};
  for (const inifile::IniKey& key : found->Keys()) {
    if ((key.name.empty() && !key.value) || key.name.starts_with(L';')) continue;
    std::wstring entry = key.value ? key.name + L'=' + *key.value : key.name;
    // The entries are NUL-separated: a NUL kept in a line without "=" ends its entry.
    return entry.substr(0, std::min(entry.find(L'\0'), kLongestEntryRead));
  }
  return {};
}

namespace {

bool DocumentHoldsAnyKey(const inifile::IniDocument& document) {
  for (const inifile::IniSection& section : document.Sections()) {
    if (section.Name().empty() || document.FirstSection(section.Name(), inifile::Naming::AsGiven) != &section) {
      continue;
    }
    auto listed = std::find_if(section.Keys().begin(), section.Keys().end(),
                               [](const inifile::IniKey& key) { return key.value && !key.name.starts_with(L';'); });
    // The system takes a key list that starts with an unnamed key for an empty one.
    if (listed != section.Keys().end() && !listed->name.empty()) return true;
  }
  return false;
}

}  // namespace

bool ProfileFile::HoldsAnyKey() {
  const inifile::IniDocument* document = Document();
  return document != nullptr && DocumentHoldsAnyKey(*document);
}

bool HoldsAnyKey(std::string_view bytes) {
  return DocumentHoldsAnyKey(inifile::ReadIniFile(bytes, SystemAnsiCodePage()).document);
}

bool ProfileFile::BeginChange(std::initializer_list<std::wstring_view> stored) {
  if (access_ != Access::ReadWrite) return false;
  ReadBackIfNeeded();
  for (std::wstring_view text : stored) NoteStored(text);
  return true;
}

bool ProfileFile::EndChange(bool changed) {
  written_ = true;
  changed_ |= changed;
  changedSinceReadBack_ |= changed;
  return true;
}

void ProfileFile::NoteStored(std::wstring_view text) {
  if (file_.encoding != inifile::TextEncoding::Ansi || lostTextSinceReadBack_) return;
  const inifile::AnsiCodePage& ansi = SystemAnsiCodePage();
  lostTextSinceReadBack_ = ansi.decode(ansi.encode(text)) != text;
}

bool ProfileFile::SetValue(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  return BeginChange({section, key, value}) && EndChange(file_.document.SetValue(section, key, value, false));
}

bool ProfileFile::RemoveKey(std::wstring_view section, std::wstring_view key) {
  return BeginChange({section, key}) && EndChange(file_.document.RemoveKey(section, key));
}

bool ProfileFile::RemoveSection(std::wstring_view section) {
  return BeginChange({section}) && EndChange(file_.document.RemoveFirstSection(section));
}

bool ProfileFile::WriteEmptySection(std::wstring_view section) {
  if (!BeginChange({section})) return false;
  // Both run: the clearing finds the names as given, the adding ignores blanks around them.
  bool cleared = file_.document.ClearSections(section);
  bool added = file_.document.EnsureSection(section);
  return EndChange(cleared || added);
}

runtime::Result ProfileFile::Save() {
  if (!Pending()) return {};
  // The bytes the last changing call wrote; a write that changed nothing still created a missing
  // file, empty.
  if (changedSinceReadBack_) writtenBytes_ = inifile::WriteIniFile(file_, SystemAnsiCodePage());
  runtime::Result replaced = target_.Replace(changed_ ? writtenBytes_ : std::string());
  if (!replaced.Ok()) return replaced;
  existed_ = true;
  written_ = false;
  changed_ = false;
  return replaced;
}

}  // namespace fsutil
