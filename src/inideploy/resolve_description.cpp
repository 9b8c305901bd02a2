/*
 * Resolves each File element against the installation: its Path is formatted, its language
 * sections are laid out, every Data value is formatted and each Data whose condition or product
 * filter fails is collected. Removals are made only after every file has been walked. For a
 * standalone language pack that targets the product INI file, the parent's discipline is set as a
 * property first, so that later condition checks see it.
 */
#include "inideploy/resolve_description.h"

#include <string>
#include <vector>

#include "fsutil/file_path.h"
#include "fsutil/profile_file.h"
#include "inideploy/dom_helpers.h"
#include "inideploy/element_list.h"
#include "inideploy/ini_names.h"
#include "inideploy/language_expansion.h"
#include "inideploy/profile_read.h"

namespace inideploy {

using xercesc::DOMElement;

namespace {

// The parent product wrote its discipline into the product INI file; conditions of the language
// pack's keys must see it.
void AdoptParentDiscipline(runtime::CustomActionSession& session, const std::wstring& productIni) {
  fsutil::ProfileFile ini(productIni);
  // With no Usage key the discipline becomes "All".
  std::wstring usage = ReadProfileString(ini, L"InstallationSettings", L"Usage", L"All");
  session.SetProperty(L"PLM_DISCIPLINE", std::wstring_view{usage});
}

// Expands every value of the file; values are expanded before conditions are evaluated.
void ResolveValues(runtime::CustomActionSession& session, const DOMElement* file, const ResolutionContext& context,
                   std::vector<DOMElement*>& dataToRemove) {
  for (DOMElement* section : ElementsNamed(file, L"Section")) {
    for (DOMElement* data : ElementsNamed(section, L"Data")) {
      std::wstring key = GetAttribute(data, L"Key");
      std::wstring value = GetElementText(data);
      if (key == L"DefaultTemplate" && !context.userTemplateName.empty()) {
        // Name "Mine", path "C:\T" and value "A=B" give "Mine=C:\T, A=B", which is formatted next.
        value = context.userTemplateName + L"=" + context.userTemplatePath + L", " + value;
      }
      SetElementText(data, session.FormatText(value));
      // The condition is evaluated after the value is formatted, so the property it reads is
      // already set.
      if (!IsDataIncluded(session, data)) dataToRemove.push_back(data);
    }
  }
}

void ResolveFile(runtime::CustomActionSession& session, DOMElement* file, const ResolutionContext& context,
                 std::vector<DOMElement*>& dataToRemove) {
  std::wstring folder = session.FormatText(GetAttribute(file, L"Path"));
  SetAttribute(file, L"Path", folder);
  std::wstring name = GetAttribute(file, L"Name");
  std::wstring target = fsutil::FilePath(folder).Combine(name);

  // This must come before the two calls below, whose condition checks read PLM_DISCIPLINE.
  if (context.standaloneLanguagePack && name == kProductIniName) AdoptParentDiscipline(session, target);

  // Language copies are made first so that their values are formatted and filtered like the rest.
  ExpandLanguageSections(session, file);
  ResolveValues(session, file, context, dataToRemove);
}

}  // namespace

void ResolveDescription(runtime::CustomActionSession& session, xercesc::DOMDocument* document,
                        const ResolutionContext& context) {
  std::vector<DOMElement*> dataToRemove;
  for (DOMElement* file : ElementsNamed(document, L"File")) ResolveFile(session, file, context, dataToRemove);
  // Removal waits until every file is resolved, so no element is taken out of a tree still being
  // walked.
  for (DOMElement* data : dataToRemove) data->getParentNode()->removeChild(data);
}

bool IsDataIncluded(runtime::CustomActionSession& session, const DOMElement* data) {
  const DOMElement* condition = FindChildElement(data, L"Condition");
  std::wstring conditionText = condition != nullptr ? GetElementText(condition) : std::wstring();
  // A condition that fails rejects the key before its Product filter is looked at.
  if (!conditionText.empty() && !session.EvaluateCondition(std::wstring_view{conditionText})) return false;

  std::wstring product = GetAttribute(data, L"Product");
  if (product == L"ALL") return true;
  // A missing Product attribute gives the condition ProductTLA="", which only an empty ProductTLA
  // passes.
  return session.EvaluateCondition(L"ProductTLA=\"%s\"", product) == TRUE;
}

}  // namespace inideploy
