// The textual operations of FilePath, ReplaceAll and the control-character helpers: pure functions
// of the text, no file system.
#include <algorithm>
#include <cstdint>

#include "fsutil/file_path.h"
#include "text/hex.h"

namespace fsutil {

namespace {

// Only the backslash splits and trims here; a forward slash stays part of a name.
constexpr wchar_t kSeparator = L'\\';

void TrimTrailingSeparators(std::wstring& text) {
  while (!text.empty() && text.back() == kSeparator) text.pop_back();
}

// The index of the last separator when it can split the text (one at index 0 is a root, not a split).
std::size_t SplittingSeparator(const std::wstring& text) {
  // For "\a" the only separator is at 0, so npos comes back and "\a" is taken as one name, not
  // split.
  std::size_t position = text.rfind(kSeparator);
  return position == 0 ? std::wstring::npos : position;
}

}  // namespace

std::wstring FilePath::Combine() const {
  std::wstring joined = text_;
  // Appends one backslash unless one already ends the text: "C:\dir" gives "C:\dir\", and an empty
  // path gives "\".
  if (joined.empty() || joined.back() != kSeparator) joined += kSeparator;
  return joined;
}

std::wstring FilePath::Combine(const std::wstring& name) const {
  std::wstring joined = Combine();
  if (name.empty() || name == L"\\") return joined;
  // Keeps a single separator at the join: "C:\dir\" with "\x" trims to "C:\dir" and gives
  // "C:\dir\x"; an empty path with "\x" gives "\x".
  if (name.front() == kSeparator) TrimTrailingSeparators(joined);
  return joined + name;
}

std::wstring FilePath::FileName() const {
  std::wstring trimmed = text_;
  TrimTrailingSeparators(trimmed);
  std::size_t separator = SplittingSeparator(trimmed);
  // With no split the untrimmed text comes back, so "abc\" yields "abc\", whereas StripToFileName
  // leaves "abc".
  if (separator == std::wstring::npos) return text_;
  return trimmed.substr(separator + 1);
}

void FilePath::StripToFileName() {
  TrimTrailingSeparators(text_);
  std::size_t separator = SplittingSeparator(text_);
  if (separator != std::wstring::npos) text_.erase(0, separator + 1);
}

void FilePath::RemoveLastComponent() {
  TrimTrailingSeparators(text_);
  std::size_t separator = SplittingSeparator(text_);
  if (separator == std::wstring::npos) {
    text_.clear();
    return;
  }
  // For "C:\a\b\" the cut leaves "C:\a" and the separator is put back, giving "C:\a\"; "C:\a"
  // gives "C:\".
  text_.resize(separator);
  TrimTrailingSeparators(text_);
  if (!text_.empty()) text_ += kSeparator;
}

std::wstring FilePath::ParentFolder() const {
  FilePath parent(text_);
  parent.RemoveLastComponent();
  return parent.text_;
}

std::wstring FilePath::Root() const {
  std::wstring copy = text_;
  std::size_t cut = 0;
  if (copy.starts_with(L"\\\\")) {
    TrimTrailingSeparators(copy);
    // The added backslash lets the share be found when nothing follows it, so "\\srv\share" roots
    // at "\\srv\share\", while "\\srv" alone has no share and no root.
    copy += kSeparator;
    std::size_t server = copy.find(kSeparator, 2);
    std::size_t share = server == std::wstring::npos ? server : copy.find(kSeparator, server + 1);
    cut = share == std::wstring::npos ? 0 : share;
  } else {
    std::size_t first = copy.find(kSeparator);
    // No backslash, or a leading one, leaves cut at 0 and no root; "C:\x" gives "C:\".
    cut = first == std::wstring::npos ? 0 : first;
  }
  std::wstring root = copy.substr(0, cut);
  if (!root.empty()) {
    TrimTrailingSeparators(root);
    root += kSeparator;
  }
  return root;
}

bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring NameAfterLastSeparator(std::wstring_view text) {
  auto last = std::find_if(text.rbegin(), text.rend(), IsPathSeparator);
  // base() points just past the separator found, or at the start when there is none, so the whole
  // text is returned.
  return std::wstring(last.base(), text.end());
}

int ReplaceAll(std::wstring& text, std::wstring_view old, std::wstring_view replacement) {
  // An empty pattern would match everywhere without advancing, so nothing is replaced.
  if (old.empty()) return 0;
  int count = 0;
  for (std::size_t position = text.find(old); position != std::wstring::npos;
       position = text.find(old, position + replacement.size())) {
    text.replace(position, old.size(), replacement);
    ++count;
  }
  return count;
}

bool HoldsControlCharacter(std::wstring_view text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x20; });
}

std::wstring OnOneLine(std::wstring_view text) {
  std::wstring shown;
  for (wchar_t c : text) {
    if (c == L'\r') {
      shown += L"\\r";
    } else if (c == L'\n') {
      shown += L"\\n";
    } else if (c == L'\t') {
      shown += L"\\t";
    } else if (static_cast<std::uint32_t>(c) < 0x20) {
      shown += L"\\x";
      text::AppendHex(shown, static_cast<std::uint32_t>(c), 2);
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace fsutil
