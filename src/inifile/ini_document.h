// A profile file as kernel32 holds it between reading and rewriting: sections of keys in file
// order, duplicates and comment lines included, so that a rewrite keeps everything it parsed.
// Sections and keys are found through name indexes, so reading, changing and writing a document
// take time in proportion to its size, however many sections and keys it holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace inifile {

struct IniKey {
  std::wstring name;
  // Empty optional: a line without '=' (a comment line or a lone word).
  std::optional<std::wstring> value;
};

// The positions of a list's items (a document's sections, a section's keys) by name, in order.
// Short lists are searched directly; a long one is indexed on its first search and kept current
// as items are appended. A removal drops the index, and the next search builds it again.
class NameIndex {
 public:
  bool Built() const { return built_; }
  void Start();
  void Forget();
  // Records an appended item; does nothing while the index is not built.
  void Append(std::wstring_view name, std::size_t position);
  // Ascending positions of the items whose names may match (the same hash); null for none.
  const std::vector<std::size_t>* Candidates(std::wstring_view name) const;

 private:
  std::unordered_map<std::size_t, std::vector<std::size_t>> positions_;
  bool built_ = false;
};

class IniSection {
 public:
  explicit IniSection(std::wstring_view name) : name_(name) {}
  // Empty for the lines before the first header (and for a "[]" header).
  const std::wstring& Name() const { return name_; }
  const std::vector<IniKey>& Keys() const { return keys_; }

 private:
  friend class IniDocument;
  std::wstring name_;
  std::vector<IniKey> keys_;
  mutable NameIndex index_;
};

// How a name asked for is compared with the stored ones. Reading a key and setting one ignore the
// blanks around the name asked for; removals and the section lists take it as given. Stored names
// are compared as they are: a parsed name has no blanks around it, one created by this call keeps
// its trailing ones (so that the entries of one section list given with a padded name each create a
// section of their own, as kernel32 does).
enum class Naming { IgnoringBlanks, AsGiven };

class IniDocument {
 public:
  // Reads the text of a file; always yields the unnamed leading section first.
  static IniDocument Parse(std::wstring_view text);
  // Reads text that Serialize wrote, which reads back as it is; an empty file (no bytes at all,
  // not even a byte-order mark) holds no section.
  static IniDocument ParseWritten(std::wstring_view text, bool emptyFile);
  // The text a rewrite puts into the file: every line ended by CR LF, blank lines gone.
  std::wstring Serialize() const;

  const std::vector<IniSection>& Sections() const { return sections_; }

  // Whether writing the document and reading the text back gives this same document. A profile
  // call reads the file its predecessor wrote, so a document kept in memory between calls must be
  // read back (see ReadBack) once an edit leaves this false. Unknown (false) for a parsed file;
  // an edit keeps it where the names and values it stores read back unchanged.
  bool ReadsBackAsIs() const { return readsBack_; }
  const IniSection* FirstSection(std::wstring_view name, Naming naming) const;
  // The key as a read sees it: looked up in the first section of that name only.
  const IniKey* FindKey(std::wstring_view section, std::wstring_view key) const;

  // Each edit answers whether the document changed, so that an edit that changes nothing leaves
  // the file untouched.
  bool RemoveFirstSection(std::wstring_view name);
  // Removes the first key of that name, looking through every section of the name. Removals take
  // the names as given.
  bool RemoveKey(std::wstring_view section, std::wstring_view key);
  // Sets a key in the first section of that name, creating what is missing at the end (a new name
  // loses its leading blanks, its trailing ones stay). The value loses its leading blanks; with
  // appendAlways a new key is added even when one of the name exists.
  bool SetValue(std::wstring_view section, std::wstring_view key, std::wstring_view value, bool appendAlways);
  // Removes the keys of every section of that name; the headers stay.
  bool ClearSections(std::wstring_view name);
  // Appends an empty section when none of the name exists.
  bool EnsureSection(std::wstring_view name);

 private:
  IniSection& AppendSection(std::wstring_view name);
  static void AppendKey(IniSection& section, IniKey key);

  void NoteReadBack(bool readsBack) { readsBack_ = readsBack_ && readsBack; }
  void NoteSectionAppended(std::wstring_view name);

  std::vector<IniSection> sections_;
  mutable NameIndex index_;
  bool readsBack_ = false;
};

// Whitespace as the profile parser trims it: blank, the ASCII controls from tab to carriage return
// and Ctrl-Z (the old end-of-file mark). No-break and other Unicode spaces are text.
bool IsProfileSpace(wchar_t c);
std::wstring_view TrimProfileSpace(std::wstring_view text);
std::wstring_view TrimLeadingProfileSpace(std::wstring_view text);

// Section and key names compare ASCII letters without regard to case; other letters must be the
// same. With Naming::IgnoringBlanks the blanks around the name asked for do not count.
bool ProfileNamesMatch(std::wstring_view stored, std::wstring_view asked, Naming naming);

}  // namespace inifile
