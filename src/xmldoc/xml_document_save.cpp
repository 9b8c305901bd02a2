// Writes the document of an XmlDocumentFile back over the file it was parsed from.
#include <memory>
#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "platform/win32.h"
#include "runtime/printf_format.h"
#include "xmldoc/standard_output.h"
#include "xmldoc/xml_document_file.h"
#include "xmldoc/xml_text.h"

XERCES_CPP_NAMESPACE_USE

namespace xmldoc {

namespace {

constexpr int kReadAndWrite = 6;

struct Releaser {
  template <typename T>
  void operator()(T* object) const {
    object->release();
  }
};

bool Writable(const std::wstring& path) { return _waccess(path.c_str(), kReadAndWrite) == 0; }

}  // namespace

runtime::Result XmlDocumentFile::Save(const std::wstring& encoding, const std::wstring& lineEnd) {
  // The library's own message went to standard output when it could not be initialised.
  if (initialised_ == 0) return runtime::Result::Described(problem_);
  // A read-only target is made writable; a missing one is never created.
  if (!Writable(path_)) {
    BOOL cleared = SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DWORD error = cleared ? ERROR_ACCESS_DENIED : GetLastError();
    if (!Writable(path_)) {
      WriteToStandardOutput(runtime::Printf(L"%s is is not writable\n", path_));
      return runtime::Result::Described(runtime::Printf(L"the file is not writable, error %u", error), error);
    }
  }
  // Without a parsed document there is nothing to write, and the target keeps its content.
  if (document_ == nullptr) return runtime::Result::Described(L"no document was loaded");

  DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(ToXml(L"LS").c_str());
  std::unique_ptr<DOMLSSerializer, Releaser> serializer(
      implementation->createLSSerializer(XMLPlatformUtils::fgMemoryManager));
  std::unique_ptr<DOMLSOutput, Releaser> output(implementation->createLSOutput(XMLPlatformUtils::fgMemoryManager));

  DOMConfiguration* config = serializer->getDomConfig();
  for (const XMLCh* name : {XMLUni::fgDOMWRTBOM, XMLUni::fgDOMWRTFormatPrettyPrint}) {
    if (config->canSetParameter(name, true)) config->setParameter(name, true);
  }
  // Every attribute is written, its default too, so that the saved document reads the same without
  // the DTD that gave the default (the write action reads it so).
  if (config->canSetParameter(XMLUni::fgDOMWRTDiscardDefaultContent, false)) {
    config->setParameter(XMLUni::fgDOMWRTDiscardDefaultContent, false);
  }
  if (!encoding.empty()) output->setEncoding(ToXml(encoding).c_str());
  if (!lineEnd.empty()) serializer->setNewLine(ToXml(lineEnd).c_str());

  // A read-only attribute that stays makes the target's open below fail, and that failure is the
  // one the caller is told.
  static_cast<void>(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL));
  try {
    LocalFileFormatTarget target(ToXml(path_).c_str(), XMLPlatformUtils::fgMemoryManager);
    output->setByteStream(&target);
    // A serializer that gives up (an encoding it does not know, a character the encoding cannot
    // hold) has not written the document: that is a failed save, not a successful one.
    if (serializer->write(document_, output.get())) return {};
    return runtime::Result::Described(L"the serializer did not write the document");
  } catch (const XMLException& exception) {
    // The Win32 error of the failed write (a full disk) is still the thread's last error here.
    DWORD error = GetLastError();
    std::wstring message = ToWide(exception.getMessage());
    WriteToStandardOutput(runtime::Printf(L"Exception message is: \n%s\n", message));
    return runtime::Result::Described(runtime::Printf(L"%s, error %u", message, error), error);
  } catch (const DOMException& exception) {
    std::wstring message = ToWide(exception.getMessage());
    WriteToStandardOutput(runtime::Printf(L"Exception message is: \n%s\n", message));
    return runtime::Result::Described(message);
  } catch (...) {
    WriteToStandardOutput(L"Unexpected Exception \n");
    return runtime::Result::Described(L"unexpected exception");
  }
}

}  // namespace xmldoc
