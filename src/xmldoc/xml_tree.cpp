#include "xmldoc/xml_tree.h"

#include <cwctype>

#include "fsutil/file_path.h"

namespace xmldoc {

namespace {

bool IsTextLike(const Node* node) {
  return node->GetKind() == Node::Kind::Text || node->GetKind() == Node::Kind::CData;
}

std::wstring Trimmed(const std::wstring& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::iswspace(static_cast<wint_t>(text[begin]))) ++begin;
  while (end > begin && std::iswspace(static_cast<wint_t>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// The node after this one in document order without leaving the scope: its first child, else the
// next sibling of it or of the nearest ancestor that has one.
Node* FollowingInScope(Node* node, const Element* scope) {
  if (Element* element = node->AsElement(); element != nullptr && element->FirstChild() != nullptr) {
    return element->FirstChild();
  }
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

}  // namespace

Element* Node::Parent() const { return parent_ != nullptr && parent_->name_ != nullptr ? parent_ : nullptr; }

Element* Node::AsElement() { return kind_ == Kind::Element ? static_cast<Element*>(this) : nullptr; }

const Element* Node::AsElement() const {
  return kind_ == Kind::Element ? static_cast<const Element*>(this) : nullptr;
}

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

ElementWalk::Iterator ElementWalk::begin() const {
  Node* node = scope_->FirstChild();
  while (node != nullptr && !Matches(node, name_)) node = FollowingInScope(node, scope_);
  return {scope_, name_, node != nullptr ? node->AsElement() : nullptr};
}

std::wstring Element::GetAttribute(std::wstring_view name) const {
  for (const Attribute& attribute : attributes_) {
    if (*attribute.name == name) return attribute.value;
  }
  return {};
}

void Element::SetAttribute(std::wstring_view name, std::wstring value) {
  for (Attribute& attribute : attributes_) {
    if (*attribute.name == name) {
      attribute.value = std::move(value);
      return;
    }
  }
  attributes_.push_back({document_->Name(name), nullptr, std::move(value)});
}

Element* Element::FindChild(std::wstring_view name) const {
  for (Node* child = firstChild_; child != nullptr; child = child->Next()) {
    Element* element = child->AsElement();
    if (element != nullptr && element->Name() == name) return element;
  }
  return nullptr;
}

std::wstring Element::Text() const {
  for (const Node* child = firstChild_; child != nullptr; child = child->Next()) {
    if (!IsTextLike(child)) continue;
    std::wstring text = Trimmed(static_cast<const CharacterData*>(child)->Value());
    if (!text.empty()) return text;
  }
  return {};
}

void Element::SetText(const std::wstring& value) {
  CharacterData* lastText = nullptr;
  bool replaced = false;
  for (Node* child = firstChild_; child != nullptr; child = child->Next()) {
    if (!IsTextLike(child)) continue;
    auto* text = static_cast<CharacterData*>(child);
    lastText = text;
    std::wstring trimmed = Trimmed(text->Value());
    if (trimmed.empty()) {
      text->Value().clear();
      continue;
    }
    fsutil::ReplaceAll(text->Value(), trimmed, value);
    replaced = true;
  }
  if (replaced) return;
  if (lastText != nullptr) {
    lastText->Value() = value;
  } else {
    Append(document_->NewCharacterData(Kind::Text, value));
  }
}

void Element::Append(Node& child) {
  child.parent_ = this;
  child.previous_ = lastChild_;
  child.next_ = nullptr;
  (lastChild_ != nullptr ? lastChild_->next_ : firstChild_) = &child;
  lastChild_ = &child;
}

Element& Element::Clone() const {
  Element& copy = document_->elements_.emplace_back(*document_, name_, namespaceUri_);
  copy.attributes_ = attributes_;
  copy.SetSourcePlace(sourceLine_, sourceColumn_);
  // Below an element there are elements, instructions and character data only.
  for (const Node* child = firstChild_; child != nullptr; child = child->Next()) {
    if (const Element* element = child->AsElement()) {
      copy.Append(element->Clone());
    } else if (child->GetKind() == Kind::Instruction) {
      const auto* instruction = static_cast<const Instruction*>(child);
      copy.Append(document_->NewInstruction(instruction->Target(), instruction->Data()));
    } else {
      copy.Append(document_->NewCharacterData(child->GetKind(), static_cast<const CharacterData*>(child)->Value()));
    }
  }
  return copy;
}

Document::Document() : top_(*this, nullptr, nullptr) {}

Element* Document::Root() const {
  for (Node* node = top_.FirstChild(); node != nullptr; node = node->Next()) {
    if (Element* element = node->AsElement()) return element;
  }
  return nullptr;
}

const DocumentType* Document::Type() const {
  for (const Node* node = top_.FirstChild(); node != nullptr; node = node->Next()) {
    if (node->GetKind() == Node::Kind::DocumentType) return static_cast<const DocumentType*>(node);
  }
  return nullptr;
}

void Document::SetDeclaration(std::wstring version, bool standalone) {
  version_ = version.empty() ? L"1.0" : std::move(version);
  standalone_ = standalone;
}

Element& Document::NewElement(std::wstring_view name, std::wstring_view namespaceUri) {
  return elements_.emplace_back(*this, Name(name), Namespace(namespaceUri));
}

CharacterData& Document::NewCharacterData(Node::Kind kind, std::wstring value) {
  return characterData_.emplace_back(kind, std::move(value));
}

Instruction& Document::NewInstruction(std::wstring target, std::wstring data) {
  return instructions_.emplace_back(std::move(target), std::move(data));
}

DocumentType& Document::NewDocumentType(std::wstring name, std::wstring publicId, std::wstring systemId) {
  return types_.emplace_back(std::move(name), std::move(publicId), std::move(systemId));
}

const std::wstring* Document::Name(std::wstring_view name) {
  auto found = names_.find(name);
  if (found == names_.end()) found = names_.emplace(name).first;
  return &*found;
}

}  // namespace xmldoc
