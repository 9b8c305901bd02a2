// Resolution of an IniFile description against the running installation: folders and values
// expanded, language sections laid out, keys whose condition or product filter fails dropped.
#pragma once

#include <string>

#include "runtime/custom_action_session.h"
#include "xmldoc/xml_tree.h"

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
void ResolveDescription(runtime::CustomActionSession& session, xmldoc::Document& document,
                        const ResolutionContext& context);

// Whether a Data element survives: its first Condition holds (a blank one always does) and its
// Product filter matches ProductTLA ("ALL" matches every product).
bool IsDataIncluded(runtime::CustomActionSession& session, const xmldoc::Element& data);

}  // namespace inideploy
