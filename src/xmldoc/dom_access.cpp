/*
 * Reads and rewrites a Xerces DOM through wide strings, converting each name and value with ToXml
 * and ToWide. Lookups go by exact tag name, either over direct children or over all descendants.
 * The text helpers treat text and CDATA children alike and pass over those holding only white
 * space. ElementsNamed copies a live list into a vector so that later changes to the tree do not
 * move the walk.
 */
#include "xmldoc/dom_access.h"

#include <cwctype>

#include "fsutil/file_path.h"
#include "xmldoc/xml_text.h"

namespace xmldoc {

using xercesc::DOMElement;
using xercesc::DOMNode;

namespace {

bool IsTextLike(const DOMNode* node) {
  auto type = node->getNodeType();
  return type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE;
}

// Trims by iswspace at both ends, so text of only white space comes back empty.
std::wstring Trimmed(const std::wstring& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::iswspace(static_cast<wint_t>(text[begin]))) ++begin;
  while (end > begin && std::iswspace(static_cast<wint_t>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

void SetText(DOMNode* node, const std::wstring& text) { node->setTextContent(ToXml(text).c_str()); }

// Appends a text child after the element's other children. The DOM makes text nodes only through
// setTextContent, which first drops every child: the children are taken out and put back.
void AppendTextChild(DOMElement* element, const std::wstring& value) {
  std::vector<DOMNode*> children;
  for (DOMNode* child = element->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
    children.push_back(child);
  }
  for (DOMNode* child : children) element->removeChild(child);
  SetText(element, value);
  // Every other child was removed above, so the first child here is the new text, if any was made;
  // detaching it lets the old children go back first and the text land last.
  DOMNode* text = element->getFirstChild();
  if (text != nullptr) element->removeChild(text);
  for (DOMNode* child : children) element->appendChild(child);
  if (text != nullptr) element->appendChild(text);
}

}  // namespace

DOMElement* FindChildElement(const DOMNode* node, std::wstring_view tagName) {
  auto name = ToXml(tagName);
  for (DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
    if (child->getNodeType() != DOMNode::ELEMENT_NODE) continue;
    auto* element = static_cast<DOMElement*>(child);
    // The tag name is compared as written, prefix included.
    if (name == element->getTagName()) return element;
  }
  return nullptr;
}

std::wstring GetElementText(const DOMNode* node) {
  for (DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
    if (!IsTextLike(child)) continue;
    // For a blank text child, then an element, then " value ", the blank child is skipped and "
    // value " gives "value".
    std::wstring text = Trimmed(ToWide(child->getTextContent()));
    if (!text.empty()) return text;
  }
  return {};
}

void SetElementText(DOMElement* element, const std::wstring& value) {
  DOMNode* lastText = nullptr;
  bool replaced = false;
  for (DOMNode* child = element->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
    if (!IsTextLike(child)) continue;
    lastText = child;
    std::wstring raw = ToWide(child->getTextContent());
    std::wstring trimmed = Trimmed(raw);
    // A blank text child is emptied; if no text child holds anything else, the last one, emptied
    // here, takes the value below.
    if (trimmed.empty()) {
      SetText(child, L"");
      continue;
    }
    // Only the trimmed part is swapped, so raw "\n  old\n" with the value "new" becomes "\n
    // new\n".
    fsutil::ReplaceAll(raw, trimmed, value);
    SetText(child, raw);
    replaced = true;
  }
  if (replaced) return;
  // When there are only blank text children, the last one takes the value; when there are none, a
  // text child is appended after the other children.
  if (lastText != nullptr) {
    SetText(lastText, value);
  } else {
    AppendTextChild(element, value);
  }
}

std::wstring GetAttribute(const DOMElement* element, std::wstring_view name) {
  return ToWide(element->getAttribute(ToXml(name).c_str()));
}

void SetAttribute(DOMElement* element, std::wstring_view name, const std::wstring& value) {
  element->setAttribute(ToXml(name).c_str(), ToXml(value).c_str());
}

xercesc::DOMNodeList* ElementsByTagName(const DOMElement* element, std::wstring_view tagName) {
  return element->getElementsByTagName(ToXml(tagName).c_str());
}

xercesc::DOMNodeList* ElementsByTagName(const xercesc::DOMDocument* document, std::wstring_view tagName) {
  return document->getElementsByTagName(ToXml(tagName).c_str());
}

DOMElement* ElementAt(const xercesc::DOMNodeList* list, XMLSize_t index) {
  // The cast does not check the node type; lists from ElementsByTagName hold only elements, and an
  // index past the end gives null.
  return static_cast<DOMElement*>(list->item(index));
}

namespace {

std::vector<xercesc::DOMElement*> Snapshot(const xercesc::DOMNodeList* list) {
  // The length walks the whole subtree and resets the list's cursor: asked once, the items then
  // come in one forward pass.
  XMLSize_t length = list->getLength();
  std::vector<xercesc::DOMElement*> elements;
  elements.reserve(length);
  for (XMLSize_t index = 0; index < length; ++index) elements.push_back(ElementAt(list, index));
  return elements;
}

}  // namespace

std::vector<xercesc::DOMElement*> ElementsNamed(const xercesc::DOMElement* root, std::wstring_view tagName) {
  // Copying first keeps indexes fixed when the walk removes or moves elements that the live list
  // would track.
  return Snapshot(ElementsByTagName(root, tagName));
}

std::vector<xercesc::DOMElement*> ElementsNamed(const xercesc::DOMDocument* root, std::wstring_view tagName) {
  return Snapshot(ElementsByTagName(root, tagName));
}

}  // namespace xmldoc
