// What a check needs to know of installer formatted text without expanding it: whether its
// brackets and braces pair up, and which properties it names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msisim {

struct FormattedTextScan {
  struct Unbalanced {
    std::size_t offset;
    wchar_t character;  // '[', ']', '{' or '}'
  };
  // The first bracket or brace without a partner.
  std::optional<Unbalanced> unbalanced;
  // The installer writes the text as it stands, expanding nothing: it counts more opening than
  // closing brackets (not one right after a backslash; an escape "[\\c...]" as one pair). Other
  // unpaired brackets and braces stay in the text as written, the rest expands.
  bool writtenAsItStands = false;

  struct Reference {
    std::wstring name;
    std::size_t offset;  // of its "["
  };
  // Plain property references: not escapes ([\x], [~]), environment variables, files,
  // components, record fields, nor names built from other references.
  std::vector<Reference> properties;
};

FormattedTextScan ScanFormattedText(std::wstring_view text);

}  // namespace msisim
