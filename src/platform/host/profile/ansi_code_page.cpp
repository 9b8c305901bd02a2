// Whether a text survives the machine's ANSI code page, for hosts that check what a description
// would write into an 8-bit INI file.
#include "control.h"
#include "inifile/code_page_1252.h"

namespace standin {

bool AnsiCodePageHolds(std::wstring_view text) {
  return inifile::FromCodePage1252(inifile::ToCodePage1252(text)) == text;
}

}  // namespace standin
