// Resolution of an IniFile description against the running installation: folders and values
// expanded, language sections laid out, keys whose condition or product filter fails dropped.
// The small DOM operations it is written in are shared with the write action and the checker.
#pragma once

#include <string>
#include <string_view>
#include <vector>
#include <xercesc/dom/DOM.hpp>

#include "runtime/custom_action_session.h"

namespace inideploy {

// The product INI file: the one a standalone language pack and a deployment INI file work on.
inline constexpr wchar_t kProductIniName[] = L"Pelmo.ini";

// What the resolution of a description needs to know about the running installation.
struct ResolutionContext {
  // SLP_PROP is "1": only the language sections of the product INI file are written.
  bool standaloneLanguagePack = false;
  // PELMOUTNAME and PELMOUTPATH: a user template put in front of every DefaultTemplate list, as the
  // properties give it (never formatted).
  std::wstring userTemplateName;
  std::wstring userTemplatePath;
};

// Rewrites the document in place; it changes no INI file. For a standalone language pack it
// adopts the parent product's discipline (PLM_DISCIPLINE) before any condition is evaluated.
// Language sections: a "[PELMOLANGUAGE]" section becomes the installed language's section (or
// goes, when CP_GENERIC_ONLY is "1"), and an "[ALL_LANGUAGES]" section is replaced by one copy
// per other language (every language when generic-only), appended after every other section,
// with "[ALL_LANGNAMES]" in the copies' values replaced by the language's name.
void ResolveDescription(runtime::CustomActionSession& session, xercesc::DOMDocument* document,
                        const ResolutionContext& context);

// Whether a Data element survives: its first Condition holds (a blank one always does) and its
// Product filter matches ProductTLA ("ALL" matches every product).
bool IsDataIncluded(runtime::CustomActionSession& session, const xercesc::DOMElement* data);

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

}  // namespace inideploy
