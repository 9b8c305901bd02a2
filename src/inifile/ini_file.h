// A whole profile file: its encoding and its document, from the bytes on disk and back.
#pragma once

#include <string>
#include <string_view>

#include "inifile/ini_document.h"
#include "inifile/text_encoding.h"

namespace inifile {

struct IniFile {
  // Kept through every rewrite; a new or empty file is ANSI.
  TextEncoding encoding = TextEncoding::Ansi;
  IniDocument document;
};

// An empty file holds no profile at all, not even the unnamed leading section.
IniFile ReadIniFile(std::string_view bytes, const AnsiCodePage& ansi);

// What a rewrite puts into the file: byte-order mark and text in the file's encoding.
std::string WriteIniFile(const IniFile& file, const AnsiCodePage& ansi);

// The file as the next profile call finds it after a write left it so: written (the bytes go to
// `bytes`) and read again.
IniFile ReadBack(const IniFile& file, std::string& bytes, const AnsiCodePage& ansi);

}  // namespace inifile
