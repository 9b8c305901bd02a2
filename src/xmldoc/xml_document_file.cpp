#include "xmldoc/xml_document_file.h"

#include <algorithm>
#include <string_view>
#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/impl/DOMDocumentTypeImpl.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/parsers/DOMLSParserImpl.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/util/XMLUniDefs.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>

#include "fsutil/file_content.h"
#include "runtime/printf_format.h"
#include "xmldoc/nesting_limit.h"
#include "xmldoc/platform_file_manager.h"
#include "xmldoc/standard_output.h"
#include "xmldoc/unresolved_grammar.h"
#include "xmldoc/wsx_dom_error_handler.h"
#include "xmldoc/xml_text.h"

XERCES_CPP_NAMESPACE_USE

namespace xmldoc {

int schemaUnresolved = 0;

namespace {

// Far above what any description uses (they use no entities of their own), far below what it
// takes to exhaust memory through nested expansions.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

// Xerces keeps each element's defaulted attributes twice over: the parser gives every element its
// own, and a copy of the DTD's defaults beside the document type is cloned into every element
// before that (twice, once for the defaults and once for the attributes). For a description of
// many keys the clones are a sixth of the document's memory and of its parse time. Without the
// copy at the document type the parser's own defaults stay, so the tree reads and saves the same.
class DefaultsOncePerElement : public DOMLSParserImpl {
 public:
  explicit DefaultsOncePerElement(MemoryManager* memory) : DOMLSParserImpl(nullptr, memory) {}

  void endAttList(const DTDElementDecl& element) override {
    DOMLSParserImpl::endAttList(element);
    DOMNamedNodeMap* typeDefaults = fDocumentType->getElements();
    if (typeDefaults->getNamedItem(element.getFullName()) != nullptr) {
      // The removed node belongs to the document, which frees it with the rest.
      static_cast<void>(typeDefaults->removeNamedItem(element.getFullName()));
    }
  }
};

}  // namespace

XmlDocumentFile::XmlDocumentFile() {
  try {
    XMLPlatformUtils::Initialize("en_US");
    UsePlatformFileManager();
    initialised_ = 1;
  } catch (const XMLException& exception) {
    problem_ = ToWide(exception.getMessage());
    WriteToStandardOutput(problem_ + L"\n");
  }
}

XmlDocumentFile::~XmlDocumentFile() {
  if (initialised_ != 0) {
    ReleaseParser();
    XMLPlatformUtils::Terminate();
    initialised_ = 0;
  }
}

void XmlDocumentFile::ReleaseParser() {
  if (parser_ != nullptr) parser_->release();
  parser_ = nullptr;
  document_ = nullptr;
  delete nestingLimit_;
  nestingLimit_ = nullptr;
  delete errorHandler_;
  errorHandler_ = nullptr;
}

xercesc::DOMDocument* XmlDocumentFile::Parse(const std::wstring& path, const ParameterNames& parameters) {
  return ParseFrom(path, nullptr, std::vector<std::wstring>(parameters.begin(), parameters.end()), false);
}

xercesc::DOMDocument* XmlDocumentFile::Parse(const std::wstring& name, const std::string& bytes,
                                             const ParameterNames& parameters) {
  return ParseFrom(name, &bytes, std::vector<std::wstring>(parameters.begin(), parameters.end()), false);
}

xercesc::DOMDocument* XmlDocumentFile::ParseSelfContained(const std::wstring& name, const std::string& bytes) {
  localEntities_.RefuseEverything();
  return ParseFrom(name, &bytes, {L"namespaces", L"datatype-normalization"}, true);
}

xercesc::DOMDocument* XmlDocumentFile::ParseFrom(const std::wstring& path, const std::string* bytes,
                                                 const std::vector<std::wstring>& parameters, bool selfContained) {
  if (initialised_ == 0) return nullptr;
  path_ = path;
  problem_.clear();
  // One object is meant for one parse; a second one starts over rather than leaking the first.
  ReleaseParser();

  parser_ = new (&memory_) DefaultsOncePerElement(&memory_);
  errorHandler_ = new wsxDOMErrorHandler();
  DOMConfiguration* config = parser_->getDomConfig();
  config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(errorHandler_));
  for (const std::wstring& name : parameters) {
    std::basic_string<XMLCh> xmlName = ToXml(name);
    if (config->canSetParameter(xmlName.c_str(), true)) config->setParameter(xmlName.c_str(), true);
  }
  securityManager_.setEntityExpansionLimit(kEntityExpansionLimit);
  config->setParameter(XMLUni::fgXercesSecurityManager, static_cast<SecurityManager*>(&securityManager_));
  config->setParameter(XMLUni::fgDOMResourceResolver, static_cast<DOMLSResourceResolver*>(&localEntities_));
  nestingLimit_ = new NestingLimit(*errorHandler_);
  parser_->setFilter(nestingLimit_);
  // Bytes already read and checked hold all there is: no grammar or entity is read beside them.
  if (selfContained) config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
  SetParsedDocument(bytes != nullptr ? std::wstring() : path);

  // Some builds of the parser join a relative reference (an external DTD beside the document) to
  // the document's location at forward slashes only; the Windows file API takes either separator.
  std::basic_string<XMLCh> uri = ToXml(path);
  std::replace(uri.begin(), uri.end(), XMLCh{chBackSlash}, XMLCh{chForwardSlash});
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (schemaUnresolved != 0 && config->canSetParameter(XMLUni::fgXercesSchema, false)) {
      config->setParameter(XMLUni::fgXercesSchema, false);
    }
    errorHandler_->ClearFailed();
    nestingLimit_->Reset();
    memory_.Reset();
    memory_.LimitForDocument(bytes != nullptr ? bytes->size() : fsutil::FileSize(path).value_or(0));
    parser_->resetDocumentPool();
    try {
      if (bytes != nullptr) {
        Wrapper4InputSource input(
            new MemBufInputSource(reinterpret_cast<const XMLByte*>(bytes->data()), bytes->size(), uri.c_str(), false),
            true);
        document_ = parser_->parse(&input);
      } else {
        document_ = parser_->parseURI(uri.c_str());
      }
    } catch (const XMLException& exception) {
      document_ = nullptr;
      problem_ = ToWide(exception.getMessage());
      WriteToStandardOutput(runtime::Printf(L"Exception message is: \n%s\n", problem_));
      return nullptr;
    } catch (const DOMException& exception) {
      document_ = nullptr;
      problem_ = ToWide(exception.getMessage());
      WriteToStandardOutput(runtime::Printf(L"Exception message is: \n%s\n", problem_));
      return nullptr;
    } catch (const OutOfMemoryException&) {
      // Left to the caller like any other exception, with the reason where the caller reads it.
      document_ = nullptr;
      if (memory_.Exhausted()) {
        errorHandler_->Stop(runtime::Printf(
            L"FATAL ERROR, node #document\nthe document needs more than %d MB of memory", memory_.LimitBytes() >> 20));
      }
      problem_ = memory_.Exhausted() ? errorHandler_->Text() : L"out of memory";
      throw;
    }
    if (!errorHandler_->Failed()) break;
    document_ = nullptr;
    problem_ = errorHandler_->Line() != 0 ? runtime::Printf(L"line %u, column %u: %s", errorHandler_->Line(),
                                                            errorHandler_->Column(), errorHandler_->Text())
                                          : errorHandler_->Text();
    if (!IsUnresolvedGrammar(errorHandler_->Message())) break;
    schemaUnresolved = 1;
  }
  return document_;
}

std::wstring XmlDocumentFile::LastErrorText() const {
  return errorHandler_ != nullptr ? errorHandler_->Message() : std::wstring();
}

}  // namespace xmldoc
