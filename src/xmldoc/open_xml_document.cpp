#include "platform/win32.h"
#include "runtime/printf_format.h"
#include "runtime/win32_calls.h"
#include "xmldoc/standard_output.h"
#include "xmldoc/xml_document_file.h"

namespace xmldoc {

namespace {
// The Win32 error of a failed attribute query, which the C runtime's access check does not keep.
DWORD ErrorOf(DWORD attributes) { return attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS; }

// Why the parse failed: the parser's words, else its last report. Whatever escapes the parser
// (memory exhaustion, for one) is a failed load like any other.
template <typename Parse>
runtime::Result Parsed(const XmlDocumentFile& file, Document*& document, Parse parse) {
  try {
    document = parse();
  } catch (...) {
    document = nullptr;
  }
  if (document != nullptr) return {};
  return runtime::Result::Described(file.Problem().empty() ? file.LastErrorText() : file.Problem());
}

// A validating parse, its failure and a grammar it could not fetch told on standard output.
template <typename Parse>
runtime::Result Validated(XmlDocumentFile& file, const std::wstring& name, Document*& document, Parse parse) {
  runtime::Result loaded = Parsed(file, document, parse);
  if (!loaded.Ok()) {
    WriteToStandardOutput(runtime::Printf(L" !=> Failed to load %s\n", name));
    WriteToStandardOutput(runtime::Printf(L"     > %s\n", file.LastErrorText()));
    return loaded;
  }
  if (file.Grammars().SchemaUnresolved()) {
    WriteToStandardOutput(
        runtime::Printf(L" !=> Unresolved Schema! Schema validation disabled when loading %s\n", name));
  }
  return loaded;
}

}  // namespace

runtime::Result OpenXmlDocument(XmlDocumentFile& file, const std::wstring& path, Document*& document) {
  if (!runtime::Exists(path)) {
    WriteToStandardOutput(runtime::Printf(L"   !=> File not avaliable to parse: %s\n", path));
    DWORD error = ErrorOf(GetFileAttributesW(path.c_str()));
    return runtime::Result::Described(runtime::Printf(L"the file is not there, error %u", error), error);
  }
  // The parser only says that it could not open the document; the engineer needs the reason.
  runtime::KernelHandle probe(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!probe.Holds()) {
    DWORD error = GetLastError();
    runtime::Result unreadable =
        runtime::Result::Described(runtime::Printf(L"the file cannot be read, error %u", error), error);
    WriteToStandardOutput(runtime::Printf(L" !=> Failed to load %s\n", path));
    WriteToStandardOutput(runtime::Printf(L"     > %s\n", unreadable.Message()));
    return unreadable;
  }
  // Only opened to learn why a load would fail: nothing was written through it.
  static_cast<void>(probe.Close());

  return Validated(file, path, document, [&] { return file.Parse(path); });
}

runtime::Result OpenXmlDocument(XmlDocumentFile& file, const std::wstring& name, const std::string& bytes,
                                Document*& document) {
  return Validated(file, name, document, [&] { return file.Parse(name, bytes); });
}

runtime::Result OpenSelfContainedDocument(XmlDocumentFile& file, const std::wstring& name, std::wstring_view text,
                                          Document*& document) {
  return Parsed(file, document, [&] { return file.ParseSelfContained(name, text); });
}

}  // namespace xmldoc
