// The text of a rewrite: every section and key as parsed or set, in order, each line ended by CR LF.
#include "inifile/ini_document.h"

namespace inifile {

std::wstring IniDocument::Serialize() const {
  std::size_t size = 0;
  for (const IniSection& section : sections_) {
    size += section.Name().size() + 4;
    for (const IniKey& key : section.Keys()) size += key.name.size() + (key.value ? key.value->size() + 1 : 0) + 2;
  }
  std::wstring text;
  text.reserve(size);
  for (const IniSection& section : sections_) {
    // The unnamed part has no header, so its keys join the section before it on the next read.
    if (!section.Name().empty()) text.append(L"[").append(section.Name()).append(L"]\r\n");
    for (const IniKey& key : section.Keys()) {
      text.append(key.name);
      if (key.value) text.append(L"=").append(*key.value);
      text.append(L"\r\n");
    }
  }
  return text;
}

}  // namespace inifile
