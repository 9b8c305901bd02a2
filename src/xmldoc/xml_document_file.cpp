#include "xmldoc/xml_document_file.h"

#include <algorithm>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "fsutil/file_content.h"
#include "runtime/printf_format.h"
#include "text/unicode.h"
#include "xmldoc/platform_file_manager.h"
#include "xmldoc/standard_output.h"
#include "xmldoc/tree_reader.h"
#include "xmldoc/unresolved_grammar.h"
#include "xmldoc/xml_text.h"

XERCES_CPP_NAMESPACE_USE

namespace xmldoc {

namespace {

// Far above what any description uses (they use no entities of their own), far below what it
// takes to exhaust memory through nested expansions.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

// The words the load has always given for a parse it stopped itself.
constexpr wchar_t kStoppedParse[] = L"parsing aborted by the user";

}  // namespace

XmlDocumentFile::XmlDocumentFile() : XmlDocumentFile(ownGrammars_) {}

XmlDocumentFile::XmlDocumentFile(GrammarFallback& grammars) : grammars_(grammars) {
  try {
    XMLPlatformUtils::Initialize("en_US");
    files_ = &UsePlatformFileManager();
    initialised_ = 1;
  } catch (const XMLException& exception) {
    problem_ = ToWide(exception.getMessage());
    WriteToStandardOutput(problem_ + L"\n");
  }
}

XmlDocumentFile::~XmlDocumentFile() {
  if (initialised_ != 0) {
    ReleaseReader();
    XMLPlatformUtils::Terminate();
    initialised_ = 0;
  }
}

void XmlDocumentFile::ReleaseReader() {
  delete reader_;
  reader_ = nullptr;
  document_.reset();
}

Document* XmlDocumentFile::Parse(const std::wstring& path) { return ParseFrom(path, std::nullopt, false); }

Document* XmlDocumentFile::Parse(const std::wstring& name, const std::string& bytes) {
  return ParseFrom(name, bytes, false);
}

Document* XmlDocumentFile::ParseSelfContained(const std::wstring& name, std::wstring_view text) {
  localEntities_.RefuseEverything();
  // The parser's own units in the machine's byte order, which the byte-order mark in front names.
  std::u16string units(1, u'\xFEFF');
  unicode::AppendToUtf16(units, text);
  return ParseFrom(name, std::string_view(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t)),
                   true);
}

Document* XmlDocumentFile::ParseFrom(const std::wstring& path, std::optional<std::string_view> bytes,
                                     bool selfContained) {
  if (initialised_ == 0) return nullptr;
  path_ = path;
  problem_.clear();
  // One object is meant for one parse; a second one starts over rather than leaking the first.
  ReleaseReader();
  reports_ = ParserReports();

  reader_ = new (&memory_) TreeReader(memory_, reports_);
  reader_->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
  // Namespace declarations stay attributes of their element, as they are written out.
  reader_->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
  if (selfContained) {
    // Bytes already read and checked hold all there is: no grammar or entity is read beside them.
    reader_->setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader_->setFeature(XMLUni::fgXercesSchema, false);
    reader_->setFeature(XMLUni::fgXercesLoadSchema, false);
    reader_->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
  } else {
    // Validated against the grammar the document names, when it names one.
    reader_->setFeature(XMLUni::fgSAX2CoreValidation, true);
    reader_->setFeature(XMLUni::fgXercesDynamic, true);
    reader_->setFeature(XMLUni::fgXercesSchema, true);
    reader_->setFeature(XMLUni::fgXercesSchemaFullChecking, true);
  }
  securityManager_.setEntityExpansionLimit(kEntityExpansionLimit);
  reader_->setProperty(XMLUni::fgXercesSecurityManager, &securityManager_);
  reader_->setXMLEntityResolver(&localEntities_);
  SetParsedDocument(*files_, bytes ? std::wstring() : path);

  // Some builds of the parser join a relative reference (an external DTD beside the document) to
  // the document's location at forward slashes only; the Windows file API takes either separator.
  std::basic_string<XMLCh> uri = ToXml(path);
  std::replace(uri.begin(), uri.end(), XMLCh{chBackSlash}, XMLCh{chForwardSlash});
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (grammars_.SchemaUnresolved()) reader_->setFeature(XMLUni::fgXercesSchema, false);
    reports_.ClearFailed();
    memory_.Reset();
    memory_.LimitForDocument(bytes ? bytes->size() : fsutil::FileSize(path).value_or(0));
    document_ = std::make_unique<Document>();
    reader_->Fill(*document_);
    try {
      if (bytes) {
        MemBufInputSource input(reinterpret_cast<const XMLByte*>(bytes->data()), bytes->size(), uri.c_str());
        // The bytes outlive the parse: the reader reads them where they are.
        input.setCopyBufToStream(false);
        reader_->parse(input);
      } else {
        reader_->parse(uri.c_str());
      }
    } catch (const XMLException& exception) {
      document_.reset();
      problem_ = ToWide(exception.getMessage());
      WriteToStandardOutput(runtime::Printf(L"Exception message is: \n%s\n", problem_));
      return nullptr;
    } catch (const ParseStopped&) {
      document_.reset();
      problem_ = kStoppedParse;
      WriteToStandardOutput(runtime::Printf(L"Exception message is: \n%s\n", problem_));
      return nullptr;
    } catch (const OutOfMemoryException&) {
      // Left to the caller like any other exception, with the reason where the caller reads it.
      document_.reset();
      if (memory_.Exhausted()) {
        reports_.Stop(runtime::Printf(L"FATAL ERROR, node #document\nthe document needs more than %d MB of memory",
                                      memory_.LimitBytes() >> 20));
      }
      problem_ = memory_.Exhausted() ? reports_.Text() : L"out of memory";
      throw;
    }
    if (!reports_.Failed()) break;
    document_.reset();
    problem_ = reports_.Line() != 0
                   ? runtime::Printf(L"line %u, column %u: %s", reports_.Line(), reports_.Column(), reports_.Text())
                   : reports_.Text();
    if (!IsUnresolvedGrammar(reports_.Message())) break;
    grammars_.SchemaWasUnresolved();
  }
  return document_.get();
}

std::wstring XmlDocumentFile::LastErrorText() const { return reports_.Message(); }

}  // namespace xmldoc
