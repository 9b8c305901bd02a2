#include "inifile/ini_file.h"

namespace inifile {

IniFile ReadIniFile(std::string_view bytes) {
  IniFile file;
  if (bytes.empty()) return file;
  DecodedText decoded = DecodeProfileBytes(bytes);
  file.encoding = decoded.encoding;
  file.document = IniDocument::Parse(decoded.text);
  return file;
}

std::string WriteIniFile(const IniFile& file) { return EncodeProfileText(file.encoding, file.document.Serialize()); }

IniFile ReadBack(const IniFile& file, std::string& bytes) {
  bytes = WriteIniFile(file);
  IniFile back;
  DecodedText decoded = DecodeProfileBytes(bytes);
  back.encoding = bytes.empty() ? TextEncoding::Ansi : decoded.encoding;
  back.document = IniDocument::ParseWritten(decoded.text, bytes.empty());
  return back;
}

}  // namespace inifile
