#include "formatted_text_scan.h"

#include <algorithm>

namespace msisim {

namespace {

bool IsPropertyName(std::wstring_view name) {
  if (name.empty() || std::wstring_view(L"\\~%#!$").find(name.front()) != std::wstring_view::npos) return false;
  if (name.find_first_of(L"{}") != std::wstring_view::npos) return false;
  return !std::all_of(name.begin(), name.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

struct Opener {
  wchar_t character;
  std::size_t offset;
  bool holdsBracket = false;  // a name with a bracket inside is built from another reference
};

// The installer's own count, which differs from the pairing: an opening bracket after a backslash
// is not counted, though it opens a reference when a closing one follows.
bool CountsMoreOpeningBrackets(std::wstring_view text) {
  long balance = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool escape = text[i] == L'[' && i + 2 < text.size() && text[i + 1] == L'\\' && text[i + 2] != L']';
    std::size_t close = escape ? text.find(L']', i + 3) : std::wstring_view::npos;
    if (close != std::wstring_view::npos) {
      i = close;
      continue;
    }
    if (text[i] == L'[' && (i == 0 || text[i - 1] != L'\\')) ++balance;
    if (text[i] == L']') --balance;
  }
  return balance > 0;
}

}  // namespace

FormattedTextScan ScanFormattedText(std::wstring_view text) {
  FormattedTextScan scan;
  scan.writtenAsItStands = CountsMoreOpeningBrackets(text);
  std::vector<Opener> open;
  auto note = [&scan](std::size_t offset, wchar_t character) {
    if (!scan.unbalanced || offset < scan.unbalanced->offset) scan.unbalanced = {offset, character};
  };
  // Closes the innermost opener of the kind; openers of the other kind inside it stay unpaired.
  auto close = [&](wchar_t opener, std::size_t at) -> std::optional<Opener> {
    auto match = std::find_if(open.rbegin(), open.rend(), [opener](const Opener& o) { return o.character == opener; });
    if (match == open.rend()) {
      note(at, opener == L'[' ? L']' : L'}');
      return std::nullopt;
    }
    for (auto it = open.rbegin(); it != match; ++it) note(it->offset, it->character);
    Opener found = *match;
    open.erase(std::prev(match.base()), open.end());
    return found;
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case L'[': {
        // [\]] is a closing bracket, [\c] the character c: nothing up to the next closing bracket counts.
        if (text.substr(i).starts_with(L"[\\]]")) {
          i += 3;
          break;
        }
        bool escape = i + 2 < text.size() && text[i + 1] == L'\\' && text[i + 2] != L']';
        std::size_t end = escape ? text.find(L']', i + 3) : std::wstring_view::npos;
        if (end != std::wstring_view::npos) {
          i = end;
          break;
        }
        for (Opener& o : open) o.holdsBracket = true;
        open.push_back({L'[', i});
        break;
      }
      case L'{':
        open.push_back({L'{', i});
        break;
      case L']':
        if (auto opener = close(L'[', i); opener && !opener->holdsBracket) {
          std::wstring_view name = text.substr(opener->offset + 1, i - opener->offset - 1);
          if (IsPropertyName(name)) scan.properties.push_back({std::wstring(name), opener->offset});
        }
        break;
      case L'}':
        close(L'{', i);
        break;
      default:
        break;
    }
  }
  for (const Opener& o : open) note(o.offset, o.character);
  return scan;
}

}  // namespace msisim
