// The XML library's SAX2 reader, filling a Document as it reads. What SAX2 leaves out and the tree
// keeps (the XML declaration, the document type with its internal subset read back declaration
// by declaration) comes from the reader's own document type events; its reports go to
// ParserReports naming the node the tree made last. A parse stops at the first report that is
// more than a warning, and at elements nested deeper than any real document.
#pragma once

#include <cstddef>
#include <memory>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>

#include "xmldoc/bounded_memory.h"
#include "xmldoc/parser_reports.h"
#include "xmldoc/xml_tree.h"

namespace xmldoc {

class TreeBuilder;

// Thrown out of the parse when it stops itself (elements nested too deep); the reason is in the
// reports.
struct ParseStopped {};

class TreeReader : public xercesc::SAX2XMLReaderImpl {
 public:
  // The parser maps namespace prefixes by walking every open element, so the time of a parse
  // grows with the square of the nesting depth: a few hundred kilobytes of nested tags would
  // otherwise keep it busy for minutes.
  static constexpr std::size_t kMaximumDepth = 1000;

  // Allocated in and charging the tree to `memory`, which must outlive the reader.
  TreeReader(BoundedMemory& memory, ParserReports& reports);
  ~TreeReader() override;
  TreeReader(const TreeReader&) = delete;
  TreeReader& operator=(const TreeReader&) = delete;

  // The document the next parse fills; it must be new.
  void Fill(Document& document);

  void XMLDecl(const XMLCh* version, const XMLCh* encoding, const XMLCh* standalone,
               const XMLCh* actualEncoding) override;
  void error(unsigned int code, const XMLCh* domain, xercesc::XMLErrorReporter::ErrTypes type, const XMLCh* text,
             const XMLCh* systemId, const XMLCh* publicId, XMLFileLoc line, XMLFileLoc column) override;

  void doctypeDecl(const xercesc::DTDElementDecl& root, const XMLCh* publicId, const XMLCh* systemId,
                   bool hasInternalSubset, bool hasExternalSubset) override;
  void startIntSubset() override;
  void endIntSubset() override;
  void doctypeWhitespace(const XMLCh* chars, XMLSize_t length) override;
  void doctypeComment(const XMLCh* comment) override;
  void doctypePI(const XMLCh* target, const XMLCh* data) override;
  void elementDecl(const xercesc::DTDElementDecl& declaration, bool isIgnored) override;
  void startAttList(const xercesc::DTDElementDecl& element) override;
  void attDef(const xercesc::DTDElementDecl& element, const xercesc::DTDAttDef& attribute, bool ignoring) override;
  void endAttList(const xercesc::DTDElementDecl& element) override;
  void entityDecl(const xercesc::DTDEntityDecl& entity, bool isPEDecl, bool isIgnored) override;
  void notationDecl(const xercesc::XMLNotationDecl& notation, bool isIgnored) override;

 private:
  // The internal subset being read back; null outside it.
  std::wstring* Subset();

  BoundedMemory& memory_;
  std::unique_ptr<TreeBuilder> builder_;
  Document* document_ = nullptr;
  DocumentType* type_ = nullptr;
  bool inInternalSubset_ = false;
  std::wstring subset_;
};

}  // namespace xmldoc
