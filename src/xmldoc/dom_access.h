// The small DOM operations the descriptions are read and rewritten with: by tag name, through
// wide strings, over the XML library's XMLCh interface.
#pragma once

#include <string>
#include <string_view>
#include <vector>
#include <xercesc/dom/DOM.hpp>

namespace xmldoc {

// The first direct child that is an element with exactly this tag name, or null.
xercesc::DOMElement* FindChildElement(const xercesc::DOMNode* node, std::wstring_view tagName);

// The first direct text or CDATA child that is not blank, trimmed; empty when there is none.
std::wstring GetElementText(const xercesc::DOMNode* node);

// Replaces the element's value (as GetElementText reads it) and keeps the white space around it.
void SetElementText(xercesc::DOMElement* element, const std::wstring& value);

// An attribute's value; empty when the element has none and the document gives no default.
std::wstring GetAttribute(const xercesc::DOMElement* element, std::wstring_view name);
void SetAttribute(xercesc::DOMElement* element, std::wstring_view name, const std::wstring& value);

// The descendant elements with this tag name, in document order (a live list).
xercesc::DOMNodeList* ElementsByTagName(const xercesc::DOMElement* element, std::wstring_view tagName);
xercesc::DOMNodeList* ElementsByTagName(const xercesc::DOMDocument* document, std::wstring_view tagName);

// Item of a list of elements, as an element.
xercesc::DOMElement* ElementAt(const xercesc::DOMNodeList* list, XMLSize_t index);

// The descendant elements with this tag name taken at one moment, for walks that change the tree
// while the set of elements they visit stays the same.
std::vector<xercesc::DOMElement*> ElementsNamed(const xercesc::DOMElement* root, std::wstring_view tagName);
std::vector<xercesc::DOMElement*> ElementsNamed(const xercesc::DOMDocument* root, std::wstring_view tagName);

}  // namespace xmldoc
