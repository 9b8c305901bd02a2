#include <xercesc/util/XMLUni.hpp>

#include "platform/win32.h"
#include "runtime/printf_format.h"
#include "runtime/win32_calls.h"
#include "xmldoc/standard_output.h"
#include "xmldoc/xml_document_file.h"
#include "xmldoc/xml_text.h"

namespace xmldoc {

namespace {
// The Win32 error of a failed attribute query, which the C runtime's access check does not keep.
DWORD ErrorOf(DWORD attributes) { return attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS; }
}  // namespace

bool OpenXmlDocument(XmlDocumentFile& file, const std::wstring& path, xercesc::DOMDocument*& document) {
  if (!runtime::Exists(path)) {
    WriteToStandardOutput(runtime::Printf(L"   !=> File not avaliable to parse: %s\n", path));
    file.NoteProblem(runtime::Printf(L"the file is not there, error %u", ErrorOf(GetFileAttributesW(path.c_str()))));
    return false;
  }
  // The parser only says that it could not open the document; the engineer needs the reason.
  runtime::KernelHandle probe(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!probe.Holds()) {
    file.NoteProblem(runtime::Printf(L"the file cannot be read, error %u", GetLastError()));
    WriteToStandardOutput(runtime::Printf(L" !=> Failed to load %s\n", path));
    WriteToStandardOutput(runtime::Printf(L"     > %s\n", file.Problem()));
    return false;
  }
  // Only opened to learn why a load would fail: nothing was written through it.
  static_cast<void>(probe.Close());

  const XmlDocumentFile::ParameterNames parameters = {
      L"namespaces",
      ToWide(xercesc::XMLUni::fgXercesSchema),
      L"datatype-normalization",
      L"validate-if-schema",
      ToWide(xercesc::XMLUni::fgXercesSchemaFullChecking),
  };
  try {
    document = file.Parse(path, parameters);
  } catch (...) {
    // Whatever escapes the parser (memory exhaustion, for one) is a failed load like any other.
    document = nullptr;
  }

  if (document == nullptr) {
    if (file.Problem().empty()) file.NoteProblem(file.LastErrorText());
    WriteToStandardOutput(runtime::Printf(L" !=> Failed to load %s\n", path));
    WriteToStandardOutput(runtime::Printf(L"     > %s\n", file.LastErrorText()));
    return false;
  }
  if (schemaUnresolved != 0) {
    WriteToStandardOutput(
        runtime::Printf(L" !=> Unresolved Schema! Schema validation disabled when loading %s\n", path));
  }
  return true;
}

}  // namespace xmldoc
