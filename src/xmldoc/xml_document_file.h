// One XML file parsed into the library's own tree (xml_tree.h): the XML library's platform
// initialisation, the reader that fills the tree, its reports and the path the document came from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <xercesc/util/SecurityManager.hpp>

#include "runtime/result.h"
#include "xmldoc/bounded_memory.h"
#include "xmldoc/local_entities.h"
#include "xmldoc/parser_reports.h"
#include "xmldoc/xml_tree.h"

namespace xmldoc {

class PlatformFileManager;
class TreeReader;

// What the parses that share it have learnt about grammars: once one failed because its grammar
// (an external DTD or schema) could not be fetched, every later one runs without schema
// validation, and every successful load says so. Whoever holds it decides how far that reaches.
class GrammarFallback {
 public:
  bool SchemaUnresolved() const { return schemaUnresolved_; }
  void SchemaWasUnresolved() { schemaUnresolved_ = true; }

 private:
  bool schemaUnresolved_ = false;
};

class XmlDocumentFile {
 public:
  // Initialises the XML library; on failure its message goes to standard output and every Parse
  // of this object fails. Without a fallback given, the file's parses share one of their own.
  XmlDocumentFile();
  explicit XmlDocumentFile(GrammarFallback& grammars);
  // Releases the reader, the document and the library.
  ~XmlDocumentFile();
  XmlDocumentFile(const XmlDocumentFile&) = delete;
  XmlDocumentFile& operator=(const XmlDocumentFile&) = delete;

  // Parses and validates the file against the grammar it names; null on failure (LastErrorText
  // then tells why). The document stays valid as long as this object.
  Document* Parse(const std::wstring& path);
  // The same for bytes already read, as if from the file named: its grammar and entities are found
  // beside that name, and the name itself is never opened.
  Document* Parse(const std::wstring& name, const std::string& bytes);
  // Parses text (named for messages) as a document that needs nothing else: no external DTD,
  // entity or schema is read and nothing is validated, so that what was checked is all that is
  // used.
  Document* ParseSelfContained(const std::wstring& name, std::wstring_view text);
  // The text of the parser's latest report, empty when nothing was parsed.
  std::wstring LastErrorText() const;
  // Why the latest parse failed, in words for the action log: the parser's line, column and
  // message, or an exception's message. Empty while nothing failed (and when the parser itself
  // gave no words, which LastErrorText may then have).
  const std::wstring& Problem() const { return problem_; }

  Document* GetDocument() const { return document_.get(); }
  const GrammarFallback& Grammars() const { return grammars_; }
  const std::wstring& Path() const { return path_; }

 private:
  // The document's bytes, or none to read the file at the path.
  Document* ParseFrom(const std::wstring& path, std::optional<std::string_view> bytes, bool selfContained);
  void ReleaseReader();

  GrammarFallback ownGrammars_;
  GrammarFallback& grammars_;
  std::uint32_t initialised_ = 0;
  // The XML library's file manager while it is initialised.
  PlatformFileManager* files_ = nullptr;
  TreeReader* reader_ = nullptr;
  std::unique_ptr<Document> document_;
  ParserReports reports_;
  std::wstring path_;
  std::wstring problem_;
  // Bound entity expansion, memory and nesting, so that a hostile document cannot exhaust the
  // installer's memory or time. The memory outlives the reader.
  BoundedMemory memory_;
  xercesc::SecurityManager securityManager_;
  // No network access while loading: external grammars and entities come from local files only.
  LocalEntitiesOnly localEntities_;
};

// Loads and validates the file for an action. When the file is missing or does not load, writes
// the failure messages to standard output and answers with the reason in words for the log. The
// caller sets document to null first.
runtime::Result OpenXmlDocument(XmlDocumentFile& file, const std::wstring& path, Document*& document);

// The same for bytes already read, as if from the file named (XmlDocumentFile::Parse).
runtime::Result OpenXmlDocument(XmlDocumentFile& file, const std::wstring& name, const std::string& bytes,
                                Document*& document);

// Parses text already checked (ParseSelfContained); on failure the reason in words for the log,
// and document stays null.
runtime::Result OpenSelfContainedDocument(XmlDocumentFile& file, const std::wstring& name, std::wstring_view text,
                                          Document*& document);

}  // namespace xmldoc
