/*
 * Builds a tree of nodes whose memory comes from the document's growing blocks. Texts are copied
 * into those blocks by Keep and are handed out as views. Element names are interned in one set per
 * document, so elements compare names by pointer. A nameless element, top_, holds the nodes at
 * document level (document type, root, instructions), and Parent hides it. ElementWalk walks the
 * descendants of one element in document order and yields only those whose interned name matches.
 */
#include "xmldoc/xml_tree.h"

#include <algorithm>
#include <cwctype>
#include <new>
#include <utility>

namespace xmldoc {

namespace {

// Nodes and texts are taken from blocks that start at this size and grow.
constexpr std::size_t kFirstBlockBytes = std::size_t{64} * 1024;

bool IsTextLike(const Node* node) {
  return node->GetKind() == Node::Kind::Text || node->GetKind() == Node::Kind::CData;
}

bool IsBlank(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

// Where the text is when its white space is left off on both sides: an empty stretch for blank
// text.
std::pair<std::size_t, std::size_t> TrimmedStretch(std::wstring_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  // For L"  ab\n" the stretch is {2, 4}; for L"   " both ends meet at 3, so begin == end marks
  // blank text.
  return {begin, end};
}

// The node after this one in document order without leaving the scope: its first child, else the
// next sibling of it or of the nearest ancestor that has one.
Node* FollowingInScope(Node* node, const Element* scope) {
  if (Element* element = node->AsElement(); element != nullptr && element->FirstChild() != nullptr) {
    return element->FirstChild();
  }
  // Climbing stops at the scope, so the scope's own siblings are never reached; a node at document
  // level climbs to a null Parent and ends the walk.
  while (node != nullptr && node != scope) {
    if (node->Next() != nullptr) return node->Next();
    node = node->Parent();
  }
  return nullptr;
}

bool Matches(const Node* node, std::wstring_view name) {
  const Element* element = node->AsElement();
  return element != nullptr && element->Name() == name;
}

// A pointer match is enough because the document interns each name once; a name from another
// document never matches.
bool Matches(const Node* node, const std::wstring* name) {
  const Element* element = node->AsElement();
  return element != nullptr && &element->Name() == name;
}

}  // namespace

// The nameless top_ is hidden, so nodes at document level report no parent.
Element* Node::Parent() const { return parent_ != nullptr && parent_->name_ != nullptr ? parent_ : nullptr; }

// Links the neighbours (or the parent's first and last child at either end) past the node; its
// memory stays in the blocks.
void Node::Remove() {
  if (parent_ == nullptr) return;
  (previous_ != nullptr ? previous_->next_ : parent_->firstChild_) = next_;
  (next_ != nullptr ? next_->previous_ : parent_->lastChild_) = previous_;
  parent_ = nullptr;
  previous_ = nullptr;
  next_ = nullptr;
}

ElementWalk::Iterator& ElementWalk::Iterator::operator++() {
  Node* node = current_;
  do {
    node = FollowingInScope(node, scope_);
  } while (node != nullptr && !Matches(node, name_));
  current_ = node != nullptr ? node->AsElement() : nullptr;
  return *this;
}

ElementWalk::Iterator ElementWalk::Iterator::operator++(int) {
  Iterator before = *this;
  ++*this;
  return before;
}

// FindName adds nothing, so a name the document has never used leaves name_ null.
ElementWalk::ElementWalk(const Element& scope, std::wstring_view name)
    : scope_(&scope), name_(scope.OwnerDocument().FindName(name)) {}

ElementWalk::Iterator ElementWalk::begin() const {
  // No element can carry a name the document never interned, so the walk is empty at once.
  if (name_ == nullptr) return {};
  // The search starts below the scope, so the scope itself is never yielded.
  Node* node = scope_->FirstChild();
  while (node != nullptr && !Matches(node, name_)) node = FollowingInScope(node, scope_);
  return {scope_, name_, node != nullptr ? node->AsElement() : nullptr};
}

template <typename T, typename... Arguments>
T& Document::Make(Arguments&&... arguments) {
  // The blocks are given back whole: no node is ever destroyed one by one.
  void* room = blocks_.allocate(sizeof(T), alignof(T));
  return *new (room) T(std::forward<Arguments>(arguments)...);
}

// The attribute list takes its storage from the same blocks as the nodes.
Element::Element(Document& document, const std::wstring* name, const std::wstring* namespaceUri)
    : Node(Kind::Element),
      document_(&document),
      name_(name),
      namespaceUri_(namespaceUri),
      attributes_(&document.blocks_) {}

// The comparison is by value, and an absent attribute gives the same empty text as an empty value.
std::wstring Element::GetAttribute(std::wstring_view name) const {
  for (const Attribute& attribute : attributes_) {
    if (*attribute.name == name) return std::wstring(attribute.value);
  }
  return {};
}

// Replaces the value of the first attribute with this name; otherwise adds one with no namespace
// under the interned name.
void Element::SetAttribute(std::wstring_view name, std::wstring_view value) {
  for (Attribute& attribute : attributes_) {
    if (*attribute.name == name) {
      attribute.value = document_->Keep(value);
      return;
    }
  }
  AddAttribute(document_->Name(name), nullptr, value);
}

void Element::AddAttribute(const std::wstring* name, const std::wstring* namespaceUri, std::wstring_view value) {
  attributes_.push_back({name, namespaceUri, document_->Keep(value)});
}

Element* Element::FindChild(std::wstring_view name) const {
  for (Node* child = firstChild_; child != nullptr; child = child->Next()) {
    if (Matches(child, name)) return child->AsElement();
  }
  return nullptr;
}

// Gives the first text or CDATA child that is not blank, trimmed: for the children "\n  " and "abc
// " the result is "abc".
std::wstring Element::Text() const {
  for (const Node* child = firstChild_; child != nullptr; child = child->Next()) {
    if (!IsTextLike(child)) continue;
    std::wstring_view text = static_cast<const CharacterData*>(child)->Value();
    auto [begin, end] = TrimmedStretch(text);
    if (begin != end) return std::wstring(text.substr(begin, end - begin));
  }
  return {};
}

// Each text-like child that is not blank keeps its outer white space around the new value, so "\n
// old\n" with "new" becomes "\n  new\n". Blank ones are emptied.
void Element::SetText(std::wstring_view value) {
  CharacterData* lastText = nullptr;
  bool replaced = false;
  for (Node* child = firstChild_; child != nullptr; child = child->Next()) {
    if (!IsTextLike(child)) continue;
    auto* text = static_cast<CharacterData*>(child);
    lastText = text;
    auto [begin, end] = TrimmedStretch(text->value_);
    if (begin == end) {
      text->value_ = {};
      continue;
    }
    std::wstring changed(text->value_.substr(0, begin));
    changed.append(value).append(text->value_.substr(end));
    text->value_ = document_->Keep(changed);
    replaced = true;
  }
  if (replaced) return;
  // Reached only when every text child was blank: the last one takes the value, or a new text
  // child is added when there were none.
  if (lastText != nullptr) {
    lastText->value_ = document_->Keep(value);
  } else {
    Append(document_->NewCharacterData(Kind::Text, value));
  }
}

// The child is linked as the last child without being unlinked from any current parent, so a node
// already in a tree is first taken out with Remove.
void Element::Append(Node& child) {
  child.parent_ = this;
  child.previous_ = lastChild_;
  child.next_ = nullptr;
  (lastChild_ != nullptr ? lastChild_->next_ : firstChild_) = &child;
  lastChild_ = &child;
}

// A deep copy in the same document, with no parent yet; attribute values and texts are views
// shared with the original.
Element& Element::Clone() const {
  Element& copy = document_->NewElement(name_, namespaceUri_, attributes_.size());
  copy.attributes_.assign(attributes_.begin(), attributes_.end());
  copy.SetSourcePlace(sourceLine_, sourceColumn_);
  // Below an element there are elements, instructions and character data only. The texts are
  // the document's already and are shared until one of them changes.
  for (const Node* child = firstChild_; child != nullptr; child = child->Next()) {
    if (const Element* element = child->AsElement()) {
      copy.Append(element->Clone());
    } else if (child->GetKind() == Kind::Instruction) {
      const auto* instruction = static_cast<const Instruction*>(child);
      copy.Append(document_->Make<Instruction>(instruction->Target(), instruction->Data()));
    } else {
      copy.Append(document_->Make<CharacterData>(child->GetKind(), static_cast<const CharacterData*>(child)->Value()));
    }
  }
  return copy;
}

// top_ is the nameless element that holds the nodes at document level.
Document::Document() : blocks_(kFirstBlockBytes), top_(&Make<Element>(*this, nullptr, nullptr)) {}

Element* Document::Root() const {
  for (Node* node = top_->FirstChild(); node != nullptr; node = node->Next()) {
    if (Element* element = node->AsElement()) return element;
  }
  return nullptr;
}

const DocumentType* Document::Type() const {
  for (const Node* node = top_->FirstChild(); node != nullptr; node = node->Next()) {
    if (node->GetKind() == Node::Kind::DocumentType) return static_cast<const DocumentType*>(node);
  }
  return nullptr;
}

void Document::SetDeclaration(std::wstring_view version, bool standalone) {
  // An empty version becomes "1.0" from a literal, without a copy in the blocks.
  version_ = version.empty() ? std::wstring_view(L"1.0") : Keep(version);
  standalone_ = standalone;
}

Element& Document::NewElement(const std::wstring* name, const std::wstring* namespaceUri, std::size_t attributes) {
  Element& element = Make<Element>(*this, name, namespaceUri);
  element.attributes_.reserve(attributes);
  return element;
}

CharacterData& Document::NewCharacterData(Node::Kind kind, std::wstring_view value) {
  return Make<CharacterData>(kind, Keep(value));
}

void Document::SetValue(CharacterData& node, std::wstring_view value) { node.value_ = Keep(value); }

Instruction& Document::NewInstruction(std::wstring_view target, std::wstring_view data) {
  return Make<Instruction>(Keep(target), Keep(data));
}

DocumentType& Document::NewDocumentType(std::wstring_view name, std::wstring_view publicId,
                                        std::wstring_view systemId) {
  return Make<DocumentType>(Keep(name), Keep(publicId), Keep(systemId));
}

void Document::SetInternalSubset(DocumentType& type, std::wstring_view subset) { type.internalSubset_ = Keep(subset); }

// Only looks the name up, unlike Name, which adds it when missing; both give the pointer that
// elements store and Matches compares.
const std::wstring* Document::FindName(std::wstring_view name) const {
  auto found = names_.find(name);
  return found != names_.end() ? &*found : nullptr;
}

const std::wstring* Document::Name(std::wstring_view name) {
  auto found = names_.find(name);
  if (found == names_.end()) found = names_.emplace(name).first;
  return &*found;
}

std::wstring_view Document::Keep(std::wstring_view text) {
  // Empty text takes no room and comes back as an empty view; any other text is copied, and the
  // view lives as long as the blocks.
  if (text.empty()) return {};
  auto* room = static_cast<wchar_t*>(blocks_.allocate(text.size() * sizeof(wchar_t), alignof(wchar_t)));
  std::copy(text.begin(), text.end(), room);
  return {room, text.size()};
}

}  // namespace xmldoc
