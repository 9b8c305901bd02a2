// A parsed XML document as a compact tree of the library's own: each element with its tag name,
// its attributes (the DTD's defaults applied) and its children in document order, and the text,
// CDATA sections, comments and processing instructions between elements as the parser gave them,
// so that the document is written out as it was read (xml_writer.h). References to the
// document's own entities are expanded where they stand.
//
// Nodes have no virtual functions. The document keeps its nodes and their texts in blocks of its
// own and gives them back all at once when it goes: a node taken out of the tree stays valid, and
// a changed text takes new room rather than freeing the old.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace xmldoc {

class Document;
class Element;

class Node {
 public:
  enum class Kind : std::uint8_t { Element, Text, CData, Comment, Instruction, DocumentType };

  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Kind GetKind() const { return kind_; }
  // The element this node is a child of; null at the document's top level and for a node taken
  // out of the tree.
  Element* Parent() const;
  // Whether the node is in a tree: false once Remove took it out, and for a clone not yet added.
  bool Attached() const { return parent_ != nullptr; }
  Node* Next() const { return next_; }
  Node* Previous() const { return previous_; }
  // This node as an element; null when it is not one.
  Element* AsElement();
  const Element* AsElement() const;
  // Takes the node, with everything below it, out of the tree.
  void Remove();

 protected:
  explicit Node(Kind kind) : kind_(kind) {}
  ~Node() = default;

 private:
  friend class Element;
  Kind kind_;
  Element* parent_ = nullptr;
  Node* previous_ = nullptr;
  Node* next_ = nullptr;
};

// Text, a CDATA section or a comment.
class CharacterData : public Node {
 public:
  CharacterData(Kind kind, std::wstring_view value) : Node(kind), value_(value) {}
  std::wstring_view Value() const { return value_; }

 private:
  friend class Document;
  friend class Element;
  // In the document's blocks.
  std::wstring_view value_;
};

class Instruction : public Node {
 public:
  Instruction(std::wstring_view target, std::wstring_view data)
      : Node(Kind::Instruction), target_(target), data_(data) {}
  std::wstring_view Target() const { return target_; }
  std::wstring_view Data() const { return data_; }

 private:
  std::wstring_view target_;
  std::wstring_view data_;
};

// The document type declaration: its root name, its external identifiers and its internal
// subset as the parser reads it back (each declaration on its own terms, the white space and
// comments between them as written). Empty texts stand for parts the declaration leaves out.
class DocumentType : public Node {
 public:
  DocumentType(std::wstring_view name, std::wstring_view publicId, std::wstring_view systemId)
      : Node(Kind::DocumentType), name_(name), publicId_(publicId), systemId_(systemId) {}
  std::wstring_view Name() const { return name_; }
  std::wstring_view PublicId() const { return publicId_; }
  std::wstring_view SystemId() const { return systemId_; }
  std::wstring_view InternalSubset() const { return internalSubset_; }

 private:
  friend class Document;
  std::wstring_view name_;
  std::wstring_view publicId_;
  std::wstring_view systemId_;
  std::wstring_view internalSubset_;
};

struct Attribute {
  const std::wstring* name;
  // The namespace the attribute's name is in, the one of namespace declarations included; null
  // when it is in none.
  const std::wstring* namespaceUri;
  // In the document's blocks.
  std::wstring_view value;
};

// The elements below a scope that have one tag name, in document order, each found as the walk
// reaches it. The walk visits exactly the elements that were there when it began as long as no
// element is added or taken out below the scope while it runs: its callers change the tree's
// shape after their walk.
class ElementWalk {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Element*;
    using difference_type = std::ptrdiff_t;
    using pointer = Element* const*;
    using reference = Element* const&;

    Iterator() = default;
    Element* operator*() const { return current_; }
    Iterator& operator++();
    Iterator operator++(int);
    bool operator==(const Iterator& other) const { return current_ == other.current_; }

   private:
    friend class ElementWalk;
    Iterator(const Element* scope, const std::wstring* name, Element* current)
        : scope_(scope), name_(name), current_(current) {}
    const Element* scope_ = nullptr;
    const std::wstring* name_ = nullptr;
    Element* current_ = nullptr;
  };

  // The document keeps each name once: the walk compares the elements' names by where they are
  // kept, and a name the document does not hold makes an empty walk.
  ElementWalk(const Element& scope, std::wstring_view name);
  Iterator begin() const;
  Iterator end() const { return {}; }

 private:
  const Element* scope_;
  const std::wstring* name_;
};

class Element : public Node {
 public:
  Element(Document& document, const std::wstring* name, const std::wstring* namespaceUri);

  // The tag name as written, a prefix included.
  const std::wstring& Name() const { return *name_; }
  // The namespace the tag name is in; null when it is in none.
  const std::wstring* NamespaceUri() const { return namespaceUri_; }
  Document& OwnerDocument() const { return *document_; }

  // In document order, the DTD's defaults after the attributes written.
  const std::pmr::vector<Attribute>& Attributes() const { return attributes_; }
  // The attribute's value; empty when the element has none and the DTD gives no default.
  std::wstring GetAttribute(std::wstring_view name) const;
  // Changes the attribute, or adds it in no namespace.
  void SetAttribute(std::wstring_view name, std::wstring_view value);
  // Adds an attribute as the parser read it.
  void AddAttribute(const std::wstring* name, const std::wstring* namespaceUri, std::wstring_view value);

  Node* FirstChild() const { return firstChild_; }
  // The first child that is an element with exactly this tag name, or null.
  Element* FindChild(std::wstring_view name) const;
  // The element's value: its first text or CDATA child that is not blank, trimmed; empty when it
  // has none.
  std::wstring Text() const;
  // Replaces the value (as Text reads it) in every text or CDATA child that holds one and keeps
  // the white space around it; blank ones are emptied. Without any, the last text child takes the
  // value, or a new one after the other children.
  void SetText(std::wstring_view value);
  // Adds a node that is in no tree as the last child.
  void Append(Node& child);
  // A copy of the element with everything below it, in the same document and in no tree.
  Element& Clone() const;

  // The elements below this one with this tag name (ElementWalk).
  ElementWalk Descendants(std::wstring_view name) const { return {*this, name}; }

  // Where the parser stood just past the element's start tag, line and column from 1; 0 for an
  // element it did not read. A clone keeps its original's place.
  std::uint32_t SourceLine() const { return sourceLine_; }
  std::uint32_t SourceColumn() const { return sourceColumn_; }
  void SetSourcePlace(std::uint32_t line, std::uint32_t column) {
    sourceLine_ = line;
    sourceColumn_ = column;
  }

 private:
  friend class Node;
  friend class Document;
  Document* document_;
  const std::wstring* name_;
  const std::wstring* namespaceUri_;
  std::pmr::vector<Attribute> attributes_;
  Node* firstChild_ = nullptr;
  Node* lastChild_ = nullptr;
  std::uint32_t sourceLine_ = 0;
  std::uint32_t sourceColumn_ = 0;
};

class Document {
 public:
  Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The root element; null before the parser made one.
  Element* Root() const;
  // The document type declaration; null when the document has none.
  const DocumentType* Type() const;
  // The document's own nodes in order: its document type, comments, processing instructions and
  // root element.
  Node* FirstTopNode() const { return top_->FirstChild(); }
  // The root element, when it has the name, and every element below it that has it.
  ElementWalk Elements(std::wstring_view name) const { return {*top_, name}; }

  // The XML declaration's version ("1.0" when it gives none) and standalone declaration.
  std::wstring_view Version() const { return version_; }
  bool Standalone() const { return standalone_; }

  // What the parser builds the document with. New nodes are in no tree until added.
  void SetDeclaration(std::wstring_view version, bool standalone);
  void AppendTop(Node& node) { top_->Append(node); }
  // Room for this many attributes is set aside.
  Element& NewElement(const std::wstring* name, const std::wstring* namespaceUri, std::size_t attributes);
  CharacterData& NewCharacterData(Node::Kind kind, std::wstring_view value);
  void SetValue(CharacterData& node, std::wstring_view value);
  Instruction& NewInstruction(std::wstring_view target, std::wstring_view data);
  DocumentType& NewDocumentType(std::wstring_view name, std::wstring_view publicId, std::wstring_view systemId);
  void SetInternalSubset(DocumentType& type, std::wstring_view subset);
  // The document's one copy of a name; null for an empty namespace.
  const std::wstring* Name(std::wstring_view name);
  // The same for a name the document holds already; null for one it does not.
  const std::wstring* FindName(std::wstring_view name) const;
  const std::wstring* Namespace(std::wstring_view uri) { return uri.empty() ? nullptr : Name(uri); }
  // A copy of the text in the document's blocks.
  std::wstring_view Keep(std::wstring_view text);

 private:
  friend class Element;
  template <typename T, typename... Arguments>
  T& Make(Arguments&&... arguments);

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view name) const { return std::hash<std::wstring_view>{}(name); }
  };
  // First, so that it is released last.
  std::pmr::monotonic_buffer_resource blocks_;
  std::unordered_set<std::wstring, NameHash, std::equal_to<>> names_;
  std::wstring_view version_ = L"1.0";
  bool standalone_ = false;
  // The document's top level: an element of no name that no walk reports and no node names as
  // its parent.
  Element* top_;
};

inline Element* Node::AsElement() { return kind_ == Kind::Element ? static_cast<Element*>(this) : nullptr; }
inline const Element* Node::AsElement() const {
  return kind_ == Kind::Element ? static_cast<const Element*>(this) : nullptr;
}

}  // namespace xmldoc
