/*
 * Holds a profile file as an ordered list of sections, each with an ordered list of keys, and
 * matches names as the profile functions do. Matching folds only ASCII letters. IgnoringBlanks
 * trims blanks from the asked name, never from the stored one. Reads and writes go to the first
 * matching section. Removing and clearing compare names as given. New sections and keys are
 * appended at the end.
 */
#include "profile/ini_document.h"

#include <algorithm>

namespace standin::profile {

namespace {

// Only a to z fold, so non-ASCII letters must match exactly.
wchar_t FoldAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// Only leading blanks are dropped; trailing ones are stored as given.
std::wstring NewName(std::wstring_view name) { return std::wstring(TrimLeadingProfileSpace(name)); }

}  // namespace

// Tab through CR covers tab, LF, VT, FF and CR; 0x1A is Ctrl-Z.
bool IsProfileSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r') || c == 0x1A; }

std::wstring_view TrimLeadingProfileSpace(std::wstring_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsProfileSpace(text[start])) ++start;
  return text.substr(start);
}

std::wstring_view TrimProfileSpace(std::wstring_view text) {
  text = TrimLeadingProfileSpace(text);
  std::size_t end = text.size();
  while (end > 0 && IsProfileSpace(text[end - 1])) --end;
  return text.substr(0, end);
}

bool ProfileNamesMatch(std::wstring_view stored, std::wstring_view asked, Naming naming) {
  if (naming == Naming::IgnoringBlanks) asked = TrimProfileSpace(asked);
  // With IgnoringBlanks, an asked "  Name " trims to 4 characters and matches a stored "NAME", but
  // a stored " Name" never matches because stored names are not trimmed.
  return stored.size() == asked.size() && std::equal(stored.begin(), stored.end(), asked.begin(),
                                                     [](wchar_t a, wchar_t b) { return FoldAscii(a) == FoldAscii(b); });
}

IniSection* IniDocument::FirstSection(std::wstring_view name, Naming naming) {
  auto it = std::find_if(sections.begin(), sections.end(),
                         [&](const IniSection& s) { return ProfileNamesMatch(s.name, name, naming); });
  return it == sections.end() ? nullptr : &*it;
}

const IniSection* IniDocument::FirstSection(std::wstring_view name, Naming naming) const {
  // Reuses the non-const search, which only reads.
  return const_cast<IniDocument*>(this)->FirstSection(name, naming);
}

const IniKey* IniDocument::FindKey(std::wstring_view section, std::wstring_view key) const {
  const IniSection* found = FirstSection(section, Naming::IgnoringBlanks);
  // An empty name reads a "[]" section before the lines above the first header.
  if (sections.size() > 1 && found == &sections.front()) {
    // The front section's name is the one ParseIni gives the lines above the first header, so this
    // search past it runs only when the asked name also matches that name.
    auto header = std::find_if(sections.begin() + 1, sections.end(), [&](const IniSection& s) {
      return ProfileNamesMatch(s.name, section, Naming::IgnoringBlanks);
    });
    if (header != sections.end()) found = &*header;
  }
  if (found == nullptr) return nullptr;
  // Only the first matching key is read; later duplicates in the section are not.
  auto it = std::find_if(found->keys.begin(), found->keys.end(),
                         [key](const IniKey& k) { return ProfileNamesMatch(k.name, key, Naming::IgnoringBlanks); });
  return it == found->keys.end() ? nullptr : &*it;
}

bool IniDocument::RemoveFirstSection(std::wstring_view name) {
  IniSection* found = FirstSection(name, Naming::AsGiven);
  if (found == nullptr) return false;
  // Turns the pointer into an iterator by its offset in the vector; the erase invalidates pointers
  // to later sections.
  sections.erase(sections.begin() + (found - sections.data()));
  return true;
}

bool IniDocument::RemoveKey(std::wstring_view section, std::wstring_view key) {
  // Looks through every section with the name, as given, and removes only the first matching key
  // it finds.
  for (IniSection& s : sections) {
    if (!ProfileNamesMatch(s.name, section, Naming::AsGiven)) continue;
    auto it = std::find_if(s.keys.begin(), s.keys.end(),
                           [key](const IniKey& k) { return ProfileNamesMatch(k.name, key, Naming::AsGiven); });
    if (it != s.keys.end()) {
      s.keys.erase(it);
      return true;
    }
  }
  return false;
}

bool IniDocument::SetValue(std::wstring_view section, std::wstring_view key, std::wstring_view value,
                           bool appendAlways) {
  // The value loses leading blanks only; trailing ones are stored.
  value = TrimLeadingProfileSpace(value);
  IniSection* target = FirstSection(section, Naming::IgnoringBlanks);
  if (target == nullptr) {
    sections.push_back({NewName(section), {}});
    // Taken from back() after the push, since push_back may move the vector's elements.
    target = &sections.back();
  }
  IniKey* existing = nullptr;
  // With appendAlways no existing key is sought, so a duplicate key is added.
  if (!appendAlways) {
    auto it = std::find_if(target->keys.begin(), target->keys.end(),
                           [key](const IniKey& k) { return ProfileNamesMatch(k.name, key, Naming::IgnoringBlanks); });
    if (it != target->keys.end()) existing = &*it;
  }
  if (existing == nullptr) {
    target->keys.push_back({NewName(key), std::wstring(value)});
    return true;
  }
  // An unchanged value reports no change.
  if (existing->value == value) return false;
  existing->value = std::wstring(value);
  return true;
}

bool IniDocument::ClearSections(std::wstring_view name) {
  bool changed = false;
  for (IniSection& s : sections) {
    // Clears every matching section, not just the first, and keeps their headers; only sections
    // that had keys count as a change.
    if (ProfileNamesMatch(s.name, name, Naming::AsGiven) && !s.keys.empty()) {
      s.keys.clear();
      changed = true;
    }
  }
  return changed;
}

bool IniDocument::EnsureSection(std::wstring_view name) {
  // An existing section, found with blanks trimmed, is left alone and gives false.
  if (FirstSection(name, Naming::IgnoringBlanks) != nullptr) return false;
  sections.push_back({NewName(name), {}});
  return true;
}

}  // namespace standin::profile
