// One XML file parsed into a DOM tree: the XML library's platform initialisation, the parser that
// owns the document, the error handler and the path the document came from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMLSParser.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "runtime/result.h"
#include "xmldoc/bounded_memory.h"
#include "xmldoc/local_entities.h"

namespace xmldoc {

class NestingLimit;
class wsxDOMErrorHandler;

// Set to 1 the first time a parse fails because its grammar (an external DTD or schema) cannot be
// fetched, and never cleared: from then on every parse in the process runs without schema
// validation, and every successful load says so.
extern int schemaUnresolved;

class XmlDocumentFile {
 public:
  // The parser parameters a parse switches on, where the parser accepts them.
  using ParameterNames = std::array<std::wstring, 5>;

  // Initialises the XML library; on failure its message goes to standard output and every Parse
  // and Save of this object fails.
  XmlDocumentFile();
  // Releases the handler, the parser with every document it produced, and the library.
  ~XmlDocumentFile();
  XmlDocumentFile(const XmlDocumentFile&) = delete;
  XmlDocumentFile& operator=(const XmlDocumentFile&) = delete;

  // Parses and validates the file; null on failure (LastErrorText then tells why). The document
  // stays valid as long as this object.
  xercesc::DOMDocument* Parse(const std::wstring& path, const ParameterNames& parameters);
  // The same for bytes already read, as if from the file named: its grammar and entities are found
  // beside that name, and the name itself is never opened.
  xercesc::DOMDocument* Parse(const std::wstring& name, const std::string& bytes, const ParameterNames& parameters);
  // Parses bytes already read (named for messages) as a document that needs nothing else: no
  // external DTD, entity or schema is read and nothing is validated, so that what was checked
  // is all that is used.
  xercesc::DOMDocument* ParseSelfContained(const std::wstring& name, const std::string& bytes);
  // The text of the parser's latest report, empty when nothing was parsed.
  std::wstring LastErrorText() const;
  // Why the latest parse failed, in words for the action log: the parser's line, column and
  // message, or an exception's message. Empty while nothing failed (and when the parser itself
  // gave no words, which LastErrorText may then have).
  const std::wstring& Problem() const { return problem_; }
  // The document as UTF-16 text, with its XML declaration, every attribute spelled out (its
  // default too, so that it reads the same without the DTD that gave it) and CR LF line ends. On
  // failure the words say why.
  runtime::Result SaveToText(std::wstring& text) const;

  xercesc::DOMDocument* Document() const { return document_; }
  const std::wstring& Path() const { return path_; }

 private:
  xercesc::DOMDocument* ParseFrom(const std::wstring& path, const std::string* bytes,
                                  const std::vector<std::wstring>& parameters, bool selfContained);
  void ReleaseParser();

  std::uint32_t initialised_ = 0;
  xercesc::DOMLSParser* parser_ = nullptr;
  xercesc::DOMDocument* document_ = nullptr;
  wsxDOMErrorHandler* errorHandler_ = nullptr;
  std::wstring path_;
  std::wstring problem_;
  // Bound entity expansion, memory and nesting, so that a hostile document cannot exhaust the
  // installer's memory or time. The memory outlives the parser and its documents.
  BoundedMemory memory_;
  xercesc::SecurityManager securityManager_;
  NestingLimit* nestingLimit_ = nullptr;
  // No network access while loading: external grammars and entities come from local files only.
  LocalEntitiesOnly localEntities_;
};

// Loads and validates the file for an action. When the file is missing or does not load, writes
// the failure messages to standard output and answers with the reason in words for the log. The
// caller sets document to null first.
runtime::Result OpenXmlDocument(XmlDocumentFile& file, const std::wstring& path, xercesc::DOMDocument*& document);

// The same for bytes already read, as if from the file named (XmlDocumentFile::Parse).
runtime::Result OpenXmlDocument(XmlDocumentFile& file, const std::wstring& name, const std::string& bytes,
                                xercesc::DOMDocument*& document);

// Parses bytes already read and checked (ParseSelfContained); on failure the reason in words for
// the log, and document stays null.
runtime::Result OpenSelfContainedDocument(XmlDocumentFile& file, const std::wstring& name, const std::string& bytes,
                                          xercesc::DOMDocument*& document);

}  // namespace xmldoc
