#include "inideploy/resolution.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "fsutil/file_path.h"
#include "fsutil/profile_file.h"
#include "inideploy/link_guard.h"

namespace inideploy {

using xmldoc::Element;
using xmldoc::Node;

namespace {

struct Language {
  std::wstring_view code;
  std::wstring_view name;
};

inline constexpr std::array<Language, 14> kLanguageTable{{
    {L"CHS", L"Chinese"},
    {L"CHT", L"Traditional Chinese"},
    {L"CSY", L"Czech"},
    {L"DEU", L"German"},
    {L"ENU", L"English"},
    {L"ENG", L"English"},
    {L"ESP", L"Spanish"},
    {L"FRA", L"French"},
    {L"ITA", L"Italian"},
    {L"JPN", L"Japanese"},
    {L"KOR", L"Korean"},
    {L"PLK", L"Polish"},
    {L"PTB", L"Portuguese"},
    {L"RUS", L"Russian"},
}};

constexpr std::wstring_view kInstalledLanguage = L"[PELMOLANGUAGE]";
constexpr std::wstring_view kEveryLanguage = L"[ALL_LANGUAGES]";
constexpr std::wstring_view kLanguageName = L"[ALL_LANGNAMES]";

bool Contains(const std::wstring& text, std::wstring_view token) { return text.find(token) != std::wstring::npos; }

// Replaces a token in the value of every direct child element that holds it.
void ReplaceInChildValues(Element& section, std::wstring_view token, std::wstring_view replacement) {
  for (Node* child = section.FirstChild(); child != nullptr; child = child->Next()) {
    Element* element = child->AsElement();
    if (element == nullptr) continue;
    std::wstring text = element->Text();
    if (!Contains(text, token)) continue;
    fsutil::ReplaceAll(text, token, replacement);
    element->SetText(text);
  }
}

// The name as the description wrote it, with the installed language put in last (null when it is
// not put in): a language that reads like a token ("[ALL_LANGUAGES]") stays as it stands.
Element& LanguageCopy(const Element& section, const std::wstring& name, const Language& language,
                      const std::wstring* installedLanguage) {
  Element& copy = section.Clone();
  std::wstring copyName = name;
  fsutil::ReplaceAll(copyName, kEveryLanguage, language.code);
  if (installedLanguage != nullptr) fsutil::ReplaceAll(copyName, kInstalledLanguage, *installedLanguage);
  copy.SetAttribute(L"Name", copyName);
  for (Node* child = copy.FirstChild(); child != nullptr; child = child->Next()) {
    Element* element = child->AsElement();
    if (element == nullptr) continue;
    std::wstring text = element->Text();
    if (Contains(text, kEveryLanguage)) {
      fsutil::ReplaceAll(text, kEveryLanguage, language.code);
      element->SetText(text);
    }
    if (Contains(text, kLanguageName)) {
      fsutil::ReplaceAll(text, kLanguageName, language.name);
      element->SetText(text);
    }
  }
  return copy;
}

// Lays out the sections of one File element: a "[PELMOLANGUAGE]" section becomes the installed
// language's section (or goes, when CP_GENERIC_ONLY is "1"), and an "[ALL_LANGUAGES]" section is
// replaced by one copy per other language of the table (every language when generic-only),
// appended after every other section, with "[ALL_LANGNAMES]" in the copies' values replaced by
// the language's name.
void ExpandLanguageSections(runtime::CustomActionSession& session, Element& file) {
  // Sections are removed and copies appended only after the walk, so it visits exactly the
  // sections the file had when it began.
  std::vector<Element*> sectionsToRemove;
  std::vector<std::pair<Element*, Element*>> copiesToAppend;
  std::wstring currentLanguage = session.FormatText(std::wstring(kInstalledLanguage));
  // Values are formatted later, section names never: the language goes into values escaped.
  std::wstring languageInValues = runtime::EscapedForFormatting(currentLanguage);

  for (Element* section : file.Descendants(L"Section")) {
    Element* parent = section->Parent();
    std::wstring name = section->GetAttribute(L"Name");
    bool genericOnly = session.GetProperty(L"CP_GENERIC_ONLY") == L"1";
    const std::wstring* installedLanguage = nullptr;

    if (Contains(name, kInstalledLanguage)) {
      if (genericOnly) {
        sectionsToRemove.push_back(section);
      } else {
        installedLanguage = &currentLanguage;
        std::wstring ownName = name;
        fsutil::ReplaceAll(ownName, kInstalledLanguage, currentLanguage);
        section->SetAttribute(L"Name", ownName);
        ReplaceInChildValues(*section, kEveryLanguage, languageInValues);
      }
    }

    if (Contains(name, kEveryLanguage)) {
      if (std::find(sectionsToRemove.begin(), sectionsToRemove.end(), section) == sectionsToRemove.end()) {
        sectionsToRemove.push_back(section);
      }
      for (const Language& language : kLanguageTable) {
        if (language.code == currentLanguage && !genericOnly) continue;
        copiesToAppend.emplace_back(&LanguageCopy(*section, name, language, installedLanguage), parent);
      }
    }
  }

  for (Element* section : sectionsToRemove) section->Remove();
  for (auto& [copy, parent] : copiesToAppend) parent->Append(*copy);
}

// The parent product wrote its discipline into the product INI file; conditions of the language
// pack's keys must see it. Elevated, the file is read only as itself: one reached through a link
// (a file of a user's choosing, whose value the "Set" line would show) is read as a missing one.
void AdoptParentDiscipline(runtime::CustomActionSession& session, const std::wstring& productIni) {
  fsutil::TargetFile target = OpenTarget(productIni);
  std::wstring usage = L"All";
  if (!RefusedThroughLink(session, target)) {
    usage = fsutil::ProfileFile(target).ReadValue(L"InstallationSettings", L"Usage").value_or(usage);
  }
  // A discipline the installer does not take leaves the conditions with the one it has; the "Set"
  // line shows which was meant.
  static_cast<void>(session.SetProperty(L"PLM_DISCIPLINE", std::wstring_view{usage}));
}

// Expands every value of the file; values are expanded before conditions are evaluated.
void ResolveValues(runtime::CustomActionSession& session, const Element& file, const ResolutionContext& context,
                   std::vector<Element*>& dataToRemove) {
  for (Element* section : file.Descendants(L"Section")) {
    for (Element* data : section->Descendants(L"Data")) {
      std::wstring key = data->GetAttribute(L"Key");
      std::wstring value = data->Text();
      if (key == L"DefaultTemplate" && !context.userTemplateName.empty()) {
        // The user's template is written as the properties give it; only the description's list
        // after it is formatted.
        std::wstring templates = runtime::EscapedForFormatting(context.userTemplateName);
        templates.append(L"=")
            .append(runtime::EscapedForFormatting(context.userTemplatePath))
            .append(L", ")
            .append(value);
        value = std::move(templates);
      }
      data->SetText(session.FormatText(value));
      if (!IsDataIncluded(session, *data)) dataToRemove.push_back(data);
    }
  }
}

// "X:\..." or "\\server\share\...": a folder that names one place on every machine. What
// else a property leaves (nothing, "\", a relative name) is resolved against the current drive
// or folder, wherever the installer happens to run.
bool IsAbsoluteFolder(const std::wstring& folder) {
  wchar_t drive = folder.empty() ? L'\0' : static_cast<wchar_t>(folder[0] | 0x20);
  if (folder.size() >= 3 && drive >= L'a' && drive <= L'z' && folder[1] == L':' && folder[2] == L'\\') return true;
  if (!folder.starts_with(L"\\\\")) return false;
  std::size_t server = folder.find(L'\\', 2);
  return server != std::wstring::npos && server > 2 && server + 1 < folder.size() && folder[server + 1] != L'\\';
}

// Resolves the File's folder; false, with the line that names the property it came from, when
// it does not resolve to an absolute folder: the File is then dropped and nothing written there.
bool ResolveFolder(runtime::CustomActionSession& session, Element& file) {
  std::wstring written = file.GetAttribute(L"Path");
  std::wstring folder = session.FormatText(written);
  file.SetAttribute(L"Path", folder);
  if (!IsAbsoluteFolder(folder)) {
    session.LogLine(L" !=> File %s dropped: its folder %s resolves to \"%s\", not an absolute path",
                    file.GetAttribute(L"Name"), written, folder);
    return false;
  }
  return true;
}

void ResolveFile(runtime::CustomActionSession& session, Element& file, const ResolutionContext& context,
                 std::vector<Element*>& dataToRemove) {
  std::wstring folder = file.GetAttribute(L"Path");
  std::wstring name = file.GetAttribute(L"Name");
  std::wstring target = fsutil::FilePath(folder).Combine(name);

  if (context.standaloneLanguagePack && name == kProductIniName) AdoptParentDiscipline(session, target);

  ExpandLanguageSections(session, file);
  ResolveValues(session, file, context, dataToRemove);
}

}  // namespace

void ResolveDescription(runtime::CustomActionSession& session, xmldoc::Document& document,
                        const ResolutionContext& context) {
  // Each File's sections change as it is resolved: the Files are taken before, and keys and Files
  // are taken out after, so that every walk visits exactly the elements there were when it began.
  xmldoc::ElementWalk walk = document.Elements(L"File");
  std::vector<Element*> files(walk.begin(), walk.end());
  std::vector<Element*> dataToRemove;
  std::vector<Element*> filesToRemove;
  for (Element* file : files) {
    if (ResolveFolder(session, *file)) {
      ResolveFile(session, *file, context, dataToRemove);
    } else {
      filesToRemove.push_back(file);
    }
  }
  for (Element* data : dataToRemove) data->Remove();
  for (Element* file : filesToRemove) file->Remove();
}

bool IsDataIncluded(runtime::CustomActionSession& session, const Element& data) {
  const Element* condition = data.FindChild(L"Condition");
  std::wstring conditionText = condition != nullptr ? condition->Text() : std::wstring();
  if (!conditionText.empty() && !session.EvaluateCondition(std::wstring_view{conditionText})) return false;

  std::wstring product = data.GetAttribute(L"Product");
  if (product == L"ALL") return true;
  return session.EvaluateCondition(L"ProductTLA=\"%s\"", product) == TRUE;
}

}  // namespace inideploy
