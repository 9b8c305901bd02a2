/*
 * Builds a Document from a SAX2 parse. TreeReader is the parser, and the TreeBuilder it owns takes
 * the content, lexical and error events, makes one node for each event and charges BoundedMemory
 * for what each node holds. TreeReader also hooks the scanner's own events to record the XML
 * declaration and the document type, and it rebuilds the internal subset as text while the scanner
 * is inside it. Fill must come before each parse, because it sets the target document in both
 * objects and clears what the last parse left. The parse stops at the first report worse than a
 * warning, once ParserReports has recorded it, or at an element nested deeper than
 * TreeReader::kMaximumDepth.
 */
#include "xmldoc/tree_reader.h"

#include <cstdint>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/ContentHandler.hpp>
#include <xercesc/sax2/LexicalHandler.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDAttDef.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include "runtime/printf_format.h"
#include "xmldoc/xml_text.h"

XERCES_CPP_NAMESPACE_USE

namespace xmldoc {

namespace {

// A null pointer from the parser (no namespace URI, no data) becomes an empty view, because a
// string_view must not be built from null.
std::basic_string_view<XMLCh> View(const XMLCh* text) {
  return text != nullptr ? std::basic_string_view<XMLCh>(text) : std::basic_string_view<XMLCh>();
}

// Narrows a parser position to 32 bits without wrapping, so a line past UINT32_MAX is stored as
// UINT32_MAX and not as its low bits.
std::uint32_t Place(XMLFileLoc value) { return value > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(value); }

}  // namespace

// The tree as the parser's own DOM held it: character data in one node until something else
// comes, each CDATA section in its own, comments and processing instructions where they stand,
// the document's top level under the document. The parser's reports go to ParserReports, naming
// the node made last.
class TreeBuilder : public ContentHandler, public LexicalHandler, public ErrorHandler {
 public:
  TreeBuilder(BoundedMemory& memory, ParserReports& reports) : memory_(memory), reports_(reports) {}

  // Resets every per-parse field, so a builder reused after a failed parse starts with no parent,
  // no pending text and a depth of zero.
  void Fill(Document& document) {
    document_ = &document;
    parent_ = nullptr;
    last_ = nullptr;
    started_ = false;
    inCData_ = false;
    depth_ = 0;
    text_.clear();
  }

  // Each severity is recorded with the node made last. TreeReader::error, not this handler,
  // decides whether the parse goes on.
  void warning(const SAXParseException& report) override { Report(ParserReports::Severity::Warning, report); }
  void error(const SAXParseException& report) override { Report(ParserReports::Severity::Error, report); }
  void fatalError(const SAXParseException& report) override { Report(ParserReports::Severity::FatalError, report); }
  void resetErrors() override {}

  // "#document" until the first node, "" before the document began.
  std::wstring LastNodeName() const {
    if (!started_) return {};
    if (last_ == nullptr) return L"#document";
    // A document type is never last_, because TreeReader appends it without going through Add.
    // That case, like any unlisted kind, falls back to "#document".
    switch (last_->GetKind()) {
      case Node::Kind::Element:
        return last_->AsElement()->Name();
      case Node::Kind::Text:
        return L"#text";
      case Node::Kind::CData:
        return L"#cdata-section";
      case Node::Kind::Comment:
        return L"#comment";
      case Node::Kind::Instruction:
        return std::wstring(static_cast<const Instruction*>(last_)->Target());
      case Node::Kind::DocumentType:
        break;
    }
    return L"#document";
  }

  // The locator may never be set, and elements are then made without a source place.
  void setDocumentLocator(const Locator* const locator) override { locator_ = locator; }
  void startDocument() override { started_ = true; }
  // Text still in pieces at the end, such as white space after the root, is written to its node
  // here; otherwise that node would keep its empty value.
  void endDocument() override { EndText(); }

  void startElement(const XMLCh* const uri, const XMLCh* const, const XMLCh* const qname,
                    const Attributes& attributes) override {
    // The depth is counted before anything is made, so the element one level past kMaximumDepth
    // stops the parse with no node made for it. Stop words the report as a fatal one that names
    // that element.
    if (++depth_ > TreeReader::kMaximumDepth) {
      reports_.Stop(runtime::Printf(L"FATAL ERROR, node %s\nelements are nested more than %d levels deep",
                                    ToWide(qname), TreeReader::kMaximumDepth));
      throw ParseStopped();
    }
    std::size_t count = attributes.getLength();
    Element& element = document_->NewElement(Name(qname), document_->Namespace(Wide(uri)), count);
    if (locator_ != nullptr)
      element.SetSourcePlace(Place(locator_->getLineNumber()), Place(locator_->getColumnNumber()));
    // The charge counts the element, one Attribute for each attribute, and each value's
    // characters, but not the names. For two attributes valued "ab" and "xyz" it charges
    // sizeof(Element) + 2 * sizeof(Attribute) + 5 * sizeof(wchar_t).
    std::size_t bytes = sizeof(Element) + count * sizeof(Attribute);
    for (XMLSize_t index = 0; index < count; ++index) {
      const std::wstring* name = Name(attributes.getQName(index));
      // A default namespace declaration is in the namespace of declarations, as the prefixed ones.
      const std::wstring* space =
          document_->Namespace(Wide(*name == L"xmlns" ? XMLUni::fgXMLNSURIName : attributes.getURI(index)));
      // The view points into the shared conversion buffer, so it is counted and passed to
      // AddAttribute before the next Wide call overwrites it.
      std::wstring_view value = Wide(attributes.getValue(index));
      bytes += value.size() * sizeof(wchar_t);
      element.AddAttribute(name, space, value);
    }
    memory_.Charge(bytes);
    Add(element);
    // The element stays the parent of whatever comes next until its endElement.
    parent_ = &element;
  }

  void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
    // The text gathered inside the element is written first, while last_ is still its text node.
    // The closed element then becomes last_, so any text after it starts a new node, and parent_
    // moves up, reaching null at the top level.
    EndText();
    --depth_;
    last_ = parent_;
    parent_ = parent_ != nullptr ? parent_->Parent() : nullptr;
  }

  void characters(const XMLCh* const chars, const XMLSize_t length) override {
    // Outside a CDATA section, each piece joins the pending text node. Inside one, each call makes
    // a CDATA node of its own, converted at once.
    if (!inCData_) {
      AddText(chars, length);
      return;
    }
    memory_.Charge(sizeof(CharacterData) + length * sizeof(wchar_t));
    Add(document_->NewCharacterData(Node::Kind::CData, Wide(std::basic_string_view<XMLCh>(chars, length))));
  }

  // White space that the grammar calls ignorable stays in the tree, in the same text node as the
  // characters around it.
  void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override { AddText(chars, length); }

  void processingInstruction(const XMLCh* const target, const XMLCh* const data) override {
    // Only the node's size is charged; the target and data characters are not.
    memory_.Charge(sizeof(Instruction));
    Add(document_->NewInstruction(ToWide(target), Wide(data)));
  }

  // Namespace mappings need no handling, because startElement already receives each URI resolved.
  void startPrefixMapping(const XMLCh* const, const XMLCh* const) override {}
  void endPrefixMapping(const XMLCh* const) override {}
  void skippedEntity(const XMLCh* const) override {}

  // The reader passes only the document's comments on: those of the DTD are part of its subset.
  void comment(const XMLCh* const chars, const XMLSize_t length) override {
    memory_.Charge(sizeof(CharacterData) + length * sizeof(wchar_t));
    Add(document_->NewCharacterData(Node::Kind::Comment, Wide(std::basic_string_view<XMLCh>(chars, length))));
  }
  void startCDATA() override { inCData_ = true; }
  void endCDATA() override { inCData_ = false; }
  // The document type and its subset are read through TreeReader's scanner hooks, not through
  // these events.
  void startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}
  void endDTD() override {}
  // Entity references are read as their replacement text, in the text around them.
  void startEntity(const XMLCh* const) override {}
  void endEntity(const XMLCh* const) override {}

 private:
  void Report(ParserReports::Severity severity, const SAXParseException& report) {
    // The answer of Report is dropped, since the parse is ended by TreeReader::error.
    static_cast<void>(reports_.Report(severity, report.getLineNumber(), report.getColumnNumber(), LastNodeName(),
                                      ToWide(report.getMessage())));
  }

  // The text in a buffer of its own, reused.
  std::wstring_view Wide(std::basic_string_view<XMLCh> text) {
    // One buffer serves every conversion, so each returned view holds only until the next Wide or
    // Name call.
    wide_.clear();
    AppendWide(wide_, text);
    return wide_;
  }
  std::wstring_view Wide(const XMLCh* text) { return Wide(View(text)); }

  const std::wstring* Name(const XMLCh* name) { return document_->Name(Wide(name)); }

  void Add(Node& node) {
    // Pending text is written before last_ moves, because EndText writes into last_. Without this
    // step, those pieces would go into the new node.
    EndText();
    if (parent_ != nullptr) {
      parent_->Append(node);
    } else {
      document_->AppendTop(node);
    }
    last_ = &node;
  }

  // Character data comes in pieces; a text node takes them all, in the parser's own units until
  // the node is complete, so that no surrogate pair is cut between two pieces.
  void AddText(const XMLCh* chars, XMLSize_t length) {
    // Each piece is charged as it comes in. A new text node, empty until EndText, is made only
    // when the last node is not text, so if "a", "&" and "b" arrive in three calls, one node ends
    // up holding "a&b".
    memory_.Charge(length * sizeof(wchar_t));
    if (last_ == nullptr || last_->GetKind() != Node::Kind::Text) {
      memory_.Charge(sizeof(CharacterData));
      Add(document_->NewCharacterData(Node::Kind::Text, {}));
    }
    text_.append(chars, length);
  }

  void EndText() {
    // Only AddText fills text_, and each move of last_ (in Add and endElement) calls this first.
    // So whenever pieces are pending, last_ is their text node and the cast holds.
    if (text_.empty()) return;
    document_->SetValue(*static_cast<CharacterData*>(last_), Wide(text_));
    text_.clear();
  }

  BoundedMemory& memory_;
  ParserReports& reports_;
  Document* document_ = nullptr;
  const Locator* locator_ = nullptr;
  // Null at the top level, where nodes go to the document itself.
  Element* parent_ = nullptr;
  // The node made last, or the element just closed; null before the first node.
  Node* last_ = nullptr;
  bool started_ = false;
  bool inCData_ = false;
  std::size_t depth_ = 0;
  // The pieces of the text node made last, and a buffer for conversions.
  std::basic_string<XMLCh> text_;
  std::wstring wide_;
};

TreeReader::TreeReader(BoundedMemory& memory, ParserReports& reports)
    : SAX2XMLReaderImpl(&memory), memory_(memory), builder_(std::make_unique<TreeBuilder>(memory, reports)) {
  setContentHandler(builder_.get());
  setLexicalHandler(builder_.get());
  setErrorHandler(builder_.get());
}

// Defined here, where TreeBuilder is a complete type, so the unique_ptr that holds it can delete
// it.
TreeReader::~TreeReader() = default;

// Points the reader and the builder at the document and forgets the document type and subset of
// the last parse.
void TreeReader::Fill(Document& document) {
  document_ = &document;
  type_ = nullptr;
  inInternalSubset_ = false;
  subset_.clear();
  builder_->Fill(document);
}

void TreeReader::XMLDecl(const XMLCh* version, const XMLCh* encoding, const XMLCh* standalone,
                         const XMLCh* actualEncoding) {
  SAX2XMLReaderImpl::XMLDecl(version, encoding, standalone, actualEncoding);
  // Standalone counts as true only when it is exactly "yes"; "no" and a missing value both record
  // false, and the encoding is not kept.
  document_->SetDeclaration(ToWide(version), XMLString::equals(standalone, XMLUni::fgYesString));
}

void TreeReader::error(unsigned int code, const XMLCh* domain, XMLErrorReporter::ErrTypes type, const XMLCh* text,
                       const XMLCh* systemId, const XMLCh* publicId, XMLFileLoc line, XMLFileLoc column) {
  // The base reader passes the report to the error handler first, so ParserReports holds it before
  // the throw below. A warning returns here and the parse goes on.
  SAX2XMLReaderImpl::error(code, domain, type, text, systemId, publicId, line, column);
  // The parse ends at the first report that is more than a warning, through the exception the
  // scanner ends a parse with in order. A report of an exception the scanner caught (in the domain
  // of exceptions) ends the parse by itself.
  bool caughtException = XMLString::equals(domain, XMLUni::fgExceptDomain);
  if (type != ErrType_Warning && !caughtException) throw static_cast<XMLErrs::Codes>(code);
}

// The document type as the parser reads it back: each declaration in a spelling of its own, the
// white space, comments and processing instructions between them as written.

void TreeReader::doctypeDecl(const DTDElementDecl& root, const XMLCh* publicId, const XMLCh* systemId,
                             bool hasInternalSubset, bool hasExternalSubset) {
  SAX2XMLReaderImpl::doctypeDecl(root, publicId, systemId, hasInternalSubset, hasExternalSubset);
  // The document type goes straight to the top level, so it neither moves the builder's last node
  // nor flushes the builder's pending text.
  type_ = &document_->NewDocumentType(ToWide(root.getFullName()), ToWide(publicId), ToWide(systemId));
  document_->AppendTop(*type_);
}

void TreeReader::startIntSubset() {
  SAX2XMLReaderImpl::startIntSubset();
  inInternalSubset_ = true;
}

void TreeReader::endIntSubset() {
  SAX2XMLReaderImpl::endIntSubset();
  inInternalSubset_ = false;
  // Without a document type node, nothing is stored or charged. Otherwise the whole subset text is
  // charged once, when it is stored.
  if (type_ == nullptr) return;
  memory_.Charge(subset_.size() * sizeof(wchar_t));
  document_->SetInternalSubset(*type_, subset_);
}

// Null outside the internal subset, so declarations from an external subset are never written.
std::wstring* TreeReader::Subset() { return inInternalSubset_ && type_ != nullptr ? &subset_ : nullptr; }

void TreeReader::doctypeWhitespace(const XMLCh* chars, XMLSize_t length) {
  SAX2XMLReaderImpl::doctypeWhitespace(chars, length);
  if (std::wstring* subset = Subset()) AppendWide(*subset, std::basic_string_view<XMLCh>(chars, length));
}

void TreeReader::doctypeComment(const XMLCh* comment) {
  if (std::wstring* subset = Subset(); subset != nullptr && comment != nullptr) {
    // The comment is rewrapped with one space on each side, so <!--note--> is written back as <!--
    // note -->.
    subset->append(L"<!-- ").append(ToWide(comment)).append(L" -->");
  }
}

void TreeReader::doctypePI(const XMLCh* target, const XMLCh* data) {
  SAX2XMLReaderImpl::doctypePI(target, data);
  if (std::wstring* subset = Subset())
    subset->append(L"<?").append(ToWide(target)).append(L" ").append(ToWide(data)).append(L"?>");
}

void TreeReader::elementDecl(const DTDElementDecl& declaration, bool isIgnored) {
  SAX2XMLReaderImpl::elementDecl(declaration, isIgnored);
  std::wstring* subset = Subset();
  if (subset == nullptr) return;
  subset->append(L"<!ELEMENT ").append(ToWide(declaration.getFullName()));
  // The content model is left out when the parser gives none.
  if (const XMLCh* model = declaration.getFormattedContentModel(); model != nullptr) {
    subset->append(L" ").append(ToWide(model));
  }
  subset->append(L">");
}

void TreeReader::startAttList(const DTDElementDecl& element) {
  SAX2XMLReaderImpl::startAttList(element);
  if (std::wstring* subset = Subset()) subset->append(L"<!ATTLIST ").append(ToWide(element.getFullName()));
}

void TreeReader::attDef(const DTDElementDecl& element, const DTDAttDef& attribute, bool ignoring) {
  SAX2XMLReaderImpl::attDef(element, attribute, ignoring);
  std::wstring* subset = Subset();
  // Nothing is written outside the internal subset, or for an element that has no attribute
  // definitions.
  if (subset == nullptr || !element.hasAttDefs()) return;
  subset->append(ToWide(attribute.getFullName()));
  switch (attribute.getType()) {
    case XMLAttDef::CData:
      subset->append(L" CDATA");
      break;
    case XMLAttDef::ID:
      subset->append(L" ID");
      break;
    case XMLAttDef::IDRef:
      subset->append(L" IDREF");
      break;
    case XMLAttDef::IDRefs:
      subset->append(L" IDREFS");
      break;
    case XMLAttDef::Entity:
      subset->append(L" ENTITY");
      break;
    case XMLAttDef::Entities:
      subset->append(L" ENTITIES");
      break;
    case XMLAttDef::NmToken:
      subset->append(L" NMTOKEN");
      break;
    case XMLAttDef::NmTokens:
      subset->append(L" NMTOKENS");
      break;
    case XMLAttDef::Notation:
      subset->append(L" NOTATION");
      break;
    case XMLAttDef::Enumeration: {
      subset->append(L" ");
      // The values come separated by spaces, and each space becomes a bar, so "a b c" is written
      // as (a|b|c). An empty enumeration writes no parentheses.
      std::wstring values = ToWide(attribute.getEnumeration());
      if (!values.empty()) {
        for (wchar_t& c : values) {
          if (c == L' ') c = L'|';
        }
        subset->append(L"(").append(values).append(L")");
      }
      break;
    }
    default:
      break;
  }
  // A plain default adds no keyword, only the quoted value below, while #FIXED is followed by its
  // value, as in #FIXED "1".
  switch (attribute.getDefaultType()) {
    case XMLAttDef::Required:
      subset->append(L" #REQUIRED");
      break;
    case XMLAttDef::Implied:
      subset->append(L" #IMPLIED");
      break;
    case XMLAttDef::Fixed:
      subset->append(L" #FIXED");
      break;
    default:
      break;
  }
  if (const XMLCh* value = attribute.getValue(); value != nullptr) {
    subset->append(L" \"").append(ToWide(value)).append(L"\"");
  }
}

void TreeReader::endAttList(const DTDElementDecl& element) {
  SAX2XMLReaderImpl::endAttList(element);
  if (std::wstring* subset = Subset()) subset->append(L">");
}

void TreeReader::entityDecl(const DTDEntityDecl& entity, bool isPEDecl, bool isIgnored) {
  SAX2XMLReaderImpl::entityDecl(entity, isPEDecl, isIgnored);
  std::wstring* subset = Subset();
  if (subset == nullptr) return;
  // Each part is written only when the parser holds it, in this order: name, PUBLIC id, SYSTEM id,
  // NDATA notation, quoted value. For example, an entity e with value x becomes <!ENTITY e "x">.
  subset->append(L"<!ENTITY ").append(ToWide(entity.getName()));
  if (const XMLCh* id = entity.getPublicId(); id != nullptr)
    subset->append(L" PUBLIC \"").append(ToWide(id)).append(L"\"");
  if (const XMLCh* id = entity.getSystemId(); id != nullptr)
    subset->append(L" SYSTEM \"").append(ToWide(id)).append(L"\"");
  if (const XMLCh* id = entity.getNotationName(); id != nullptr) subset->append(L" NDATA ").append(ToWide(id));
  if (const XMLCh* value = entity.getValue(); value != nullptr)
    subset->append(L" \"").append(ToWide(value)).append(L"\"");
  subset->append(L">");
}

void TreeReader::notationDecl(const XMLNotationDecl& notation, bool isIgnored) {
  SAX2XMLReaderImpl::notationDecl(notation, isIgnored);
  std::wstring* subset = Subset();
  if (subset == nullptr) return;
  subset->append(L"<!NOTATION ").append(ToWide(notation.getName()));
  const XMLCh* publicId = notation.getPublicId();
  if (publicId != nullptr) subset->append(L" PUBLIC \"").append(ToWide(publicId)).append(L"\"");
  if (const XMLCh* systemId = notation.getSystemId(); systemId != nullptr) {
    // After a public id, the system id follows without a keyword, as in PUBLIC "p" "s". On its own
    // it takes SYSTEM, as in <!NOTATION n SYSTEM "s">.
    subset->append(publicId != nullptr ? L" \"" : L" SYSTEM \"").append(ToWide(systemId)).append(L"\"");
  }
  subset->append(L">");
}

}  // namespace xmldoc
