// Writes the document of an XmlDocumentFile out as UTF-16 text.
#include <memory>
#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "platform/unicode.h"
#include "runtime/printf_format.h"
#include "xmldoc/standard_output.h"
#include "xmldoc/xml_document_file.h"
#include "xmldoc/xml_text.h"

XERCES_CPP_NAMESPACE_USE

namespace xmldoc {

namespace {

// The serializer's buffer grows from here; a description's resolved form takes some tens of
// kilobytes.
constexpr XMLSize_t kFirstBufferBytes = XMLSize_t{64} * 1024;

struct Releaser {
  template <typename T>
  void operator()(T* object) const {
    object->release();
  }
};

}  // namespace

runtime::Result XmlDocumentFile::SaveToText(std::wstring& text) const {
  // The library's own message went to standard output when it could not be initialised.
  if (initialised_ == 0) return runtime::Result::Described(problem_);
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
  output->setEncoding(ToXml(L"UTF-16").c_str());
  serializer->setNewLine(ToXml(L"\r\n").c_str());

  try {
    MemBufFormatTarget target(kFirstBufferBytes, XMLPlatformUtils::fgMemoryManager);
    output->setByteStream(&target);
    // A serializer that gives up (a character the encoding cannot hold) has not written the
    // document: that is a failed save, not a successful one.
    if (!serializer->write(document_, output.get())) {
      return runtime::Result::Described(L"the serializer did not write the document");
    }
    std::string_view bytes(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
    if (bytes.starts_with(unicode::kUtf16LeMark)) bytes.remove_prefix(unicode::kUtf16LeMark.size());
    text = unicode::FromUtf16LeBytes(bytes);
    return {};
  } catch (const XMLException& exception) {
    std::wstring message = ToWide(exception.getMessage());
    WriteToStandardOutput(runtime::Printf(L"Exception message is: \n%s\n", message));
    return runtime::Result::Described(message);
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
