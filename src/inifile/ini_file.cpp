/*
 * Turns a profile file's bytes into an IniFile and back again. Reading picks the encoding from the
 * byte-order mark and parses the text, and writing serializes the document and encodes it in the
 * kept encoding. ReadBack does both in turn, giving what the next call would find.
 */
#include "inifile/ini_file.h"

namespace inifile {

IniFile ReadIniFile(std::string_view bytes, const AnsiCodePage& ansi) {
  IniFile file;
  if (bytes.empty()) return file;
  DecodedText decoded = DecodeProfileBytes(bytes, ansi);
  file.encoding = decoded.encoding;
  file.document = IniDocument::Parse(decoded.text);
  return file;
}

std::string WriteIniFile(const IniFile& file, const AnsiCodePage& ansi) {
  return EncodeProfileText(file.encoding, file.document.Serialize(), ansi);
}

IniFile ReadBack(const IniFile& file, std::string& bytes, const AnsiCodePage& ansi) {
  bytes = WriteIniFile(file, ansi);
  IniFile back;
  DecodedText decoded = DecodeProfileBytes(bytes, ansi);
  back.encoding = bytes.empty() ? TextEncoding::Ansi : decoded.encoding;
  back.document = IniDocument::ParseWritten(decoded.text, bytes.empty());
  return back;
}

}  // namespace inifile
