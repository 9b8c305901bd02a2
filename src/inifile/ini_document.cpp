#include "inifile/ini_document.h"

#include <algorithm>
#include <cstdint>

namespace inifile {

namespace {

// A list this short is searched directly: an index would cost more than it saves.
constexpr std::size_t kIndexedFrom = 16;

wchar_t FoldAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// FNV-1a over the folded characters, so names that match hash alike.
std::size_t FoldedHash(std::wstring_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (wchar_t c : name) {
    hash ^= static_cast<std::uint64_t>(FoldAscii(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

bool FoldedEqual(std::wstring_view stored, std::wstring_view asked) {
  return stored.size() == asked.size() && std::equal(stored.begin(), stored.end(), asked.begin(),
                                                     [](wchar_t a, wchar_t b) { return FoldAscii(a) == FoldAscii(b); });
}

std::wstring NewName(std::wstring_view name) { return std::wstring(TrimLeadingProfileSpace(name)); }

std::wstring_view Asked(std::wstring_view name, Naming naming) {
  return naming == Naming::IgnoringBlanks ? TrimProfileSpace(name) : name;
}

bool HasLineBreak(std::wstring_view text) { return text.find_first_of(L"\r\n") != std::wstring_view::npos; }

// A stored value is written after "=" and read back without the blanks around it.
bool ValueReadsBack(std::wstring_view value) { return TrimProfileSpace(value) == value && !HasLineBreak(value); }

// A header is written as "[name]" and read back trimmed; an empty name is written without one.
bool SectionNameReadsBack(std::wstring_view name) {
  return !name.empty() && TrimProfileSpace(name) == name && !HasLineBreak(name);
}

// A key line is read back up to its first "=" as the trimmed name; one that starts with "[" may
// read back as a header.
bool KeyNameReadsBack(std::wstring_view name) {
  return TrimProfileSpace(name) == name && !HasLineBreak(name) && name.find(L'=') == std::wstring_view::npos &&
         !name.starts_with(L'[');
}

const std::wstring& NameOf(const IniSection& section) { return section.Name(); }
const std::wstring& NameOf(const IniKey& key) { return key.name; }

// The first item at or after `from` whose stored name matches the asked one (already trimmed as
// its naming wants); npos when none does.
template <class Item>
std::size_t NextMatch(const std::vector<Item>& items, NameIndex& index, std::wstring_view asked, std::size_t from) {
  if (!index.Built() && items.size() < kIndexedFrom) {
    for (std::size_t at = from; at < items.size(); ++at) {
      if (FoldedEqual(NameOf(items[at]), asked)) return at;
    }
    return std::wstring_view::npos;
  }
  if (!index.Built()) {
    index.Start();
    for (std::size_t at = 0; at < items.size(); ++at) index.Append(NameOf(items[at]), at);
  }
  const std::vector<std::size_t>* candidates = index.Candidates(asked);
  if (candidates == nullptr) return std::wstring_view::npos;
  for (auto it = std::lower_bound(candidates->begin(), candidates->end(), from); it != candidates->end(); ++it) {
    if (FoldedEqual(NameOf(items[*it]), asked)) return *it;
  }
  return std::wstring_view::npos;
}

}  // namespace

void NameIndex::Start() {
  positions_.clear();
  built_ = true;
}

void NameIndex::Forget() {
  positions_.clear();
  built_ = false;
}

void NameIndex::Append(std::wstring_view name, std::size_t position) {
  if (built_) positions_[FoldedHash(name)].push_back(position);
}

const std::vector<std::size_t>* NameIndex::Candidates(std::wstring_view name) const {
  auto it = positions_.find(FoldedHash(name));
  return it == positions_.end() ? nullptr : &it->second;
}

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
  return FoldedEqual(stored, Asked(asked, naming));
}

IniSection& IniDocument::AppendSection(std::wstring_view name) {
  index_.Append(name, sections_.size());
  return sections_.emplace_back(name);
}

void IniDocument::AppendKey(IniSection& section, IniKey key) {
  section.index_.Append(key.name, section.keys_.size());
  section.keys_.push_back(std::move(key));
}

const IniSection* IniDocument::FirstSection(std::wstring_view name, Naming naming) const {
  std::size_t at = NextMatch(sections_, index_, Asked(name, naming), 0);
  return at == std::wstring_view::npos ? nullptr : &sections_[at];
}

const IniKey* IniDocument::FindKey(std::wstring_view section, std::wstring_view key) const {
  std::wstring_view asked = Asked(section, Naming::IgnoringBlanks);
  std::size_t found = NextMatch(sections_, index_, asked, 0);
  if (found == std::wstring_view::npos) return nullptr;
  // An empty name reads a "[]" section before the lines above the first header.
  if (found == 0) {
    std::size_t header = NextMatch(sections_, index_, asked, 1);
    if (header != std::wstring_view::npos) found = header;
  }
  const IniSection& holder = sections_[found];
  std::size_t at = NextMatch(holder.keys_, holder.index_, Asked(key, Naming::IgnoringBlanks), 0);
  return at == std::wstring_view::npos ? nullptr : &holder.keys_[at];
}

bool IniDocument::RemoveFirstSection(std::wstring_view name) {
  std::size_t at = NextMatch(sections_, index_, name, 0);
  if (at == std::wstring_view::npos) return false;
  // The text of the sections that stay would be read back below a new unnamed leading section.
  NoteReadBack(at != 0 || sections_.size() == 1);
  sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(at));
  index_.Forget();
  return true;
}

bool IniDocument::RemoveKey(std::wstring_view section, std::wstring_view key) {
  for (std::size_t at = NextMatch(sections_, index_, section, 0); at != std::wstring_view::npos;
       at = NextMatch(sections_, index_, section, at + 1)) {
    IniSection& holder = sections_[at];
    std::size_t found = NextMatch(holder.keys_, holder.index_, key, 0);
    if (found != std::wstring_view::npos) {
      // Of two unnamed keys that come together only the first is read back.
      const std::vector<IniKey>& keys = holder.keys_;
      NoteReadBack(found == 0 || found + 1 == keys.size() || !keys[found - 1].name.empty() ||
                   !keys[found + 1].name.empty());
      holder.keys_.erase(holder.keys_.begin() + static_cast<std::ptrdiff_t>(found));
      holder.index_.Forget();
      return true;
    }
  }
  return false;
}

bool IniDocument::SetValue(std::wstring_view section, std::wstring_view key, std::wstring_view value,
                           bool appendAlways) {
  value = TrimLeadingProfileSpace(value);
  std::size_t at = NextMatch(sections_, index_, Asked(section, Naming::IgnoringBlanks), 0);
  if (at == std::wstring_view::npos) NoteSectionAppended(NewName(section));
  IniSection& target = at == std::wstring_view::npos ? AppendSection(NewName(section)) : sections_[at];
  std::size_t existing = appendAlways ? std::wstring_view::npos
                                      : NextMatch(target.keys_, target.index_, Asked(key, Naming::IgnoringBlanks), 0);
  if (existing == std::wstring_view::npos) {
    std::wstring name = NewName(key);
    bool followsUnnamed = name.empty() && !target.keys_.empty() && target.keys_.back().name.empty();
    NoteReadBack((name.empty() || KeyNameReadsBack(name)) && !followsUnnamed && ValueReadsBack(value));
    AppendKey(target, {std::move(name), std::wstring(value)});
    return true;
  }
  std::optional<std::wstring>& stored = target.keys_[existing].value;
  if (stored == value) return false;
  NoteReadBack(ValueReadsBack(value));
  stored = std::wstring(value);
  return true;
}

bool IniDocument::ClearSections(std::wstring_view name) {
  bool changed = false;
  for (std::size_t at = NextMatch(sections_, index_, name, 0); at != std::wstring_view::npos;
       at = NextMatch(sections_, index_, name, at + 1)) {
    IniSection& holder = sections_[at];
    changed |= !holder.keys_.empty();
    holder.keys_.clear();
    holder.index_.Forget();
  }
  return changed;
}

bool IniDocument::EnsureSection(std::wstring_view name) {
  if (FirstSection(name, Naming::IgnoringBlanks) != nullptr) return false;
  NoteSectionAppended(NewName(name));
  AppendSection(NewName(name));
  return true;
}

// Only a document's first section may be unnamed, and a document without sections is read back with
// an unnamed one before the first header.
void IniDocument::NoteSectionAppended(std::wstring_view name) {
  NoteReadBack(sections_.empty() ? name.empty() : SectionNameReadsBack(name));
}

}  // namespace inifile
