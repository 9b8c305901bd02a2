/*
 * Checks an installation description by rebuilding a simulated machine and installer session from
 * a scenario, loading the description with the library's XML loader, and running the same
 * resolution a first installation runs. Checker holds the state the checks share: the properties
 * known to be set, the features and components given, the folders that will exist, and the
 * diagnostics found so far. Run prepares the machine and the session. Load drives the checks in a
 * fixed order: formatted text, conditions and twin keys on the unresolved document, then dropped
 * files, folders, section names, duplicate keys and 8-bit text after resolution. Each finding is
 * placed back in the source text through DescriptionText, and the results are sorted and
 * deduplicated, then given as compiler-style lines or as JSON.
 */
#include "description_check.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <tuple>

#include "actions/exports.h"
#include "description_positions.h"
#include "file_text.h"
#include "formatted_text_scan.h"
#include "inideploy/resolution.h"
#include "installer_properties.h"
#include "machine_files.h"
#include "machine_root.h"
#include "output_capture.h"
#include "platform/host/control.h"
#include "preview.h"
#include "runtime/custom_action_session.h"
#include "text/unicode.h"
#include "xmldoc/xml_document_file.h"

namespace msisim {

namespace {

using xmldoc::Element;
using Severity = Diagnostic::Severity;

// Language tokens of section names and values: the resolution replaces them, they name no property.
bool IsLanguageToken(std::wstring_view name) { return name == L"ALL_LANGUAGES" || name == L"ALL_LANGNAMES"; }

std::string Quoted(std::wstring_view text) { return "\"" + unicode::ToUtf8(text) + "\""; }

std::string AsciiLower(std::wstring_view text) {
  std::string out = unicode::ToUtf8(text);
  // Only ASCII letters change; the bytes of multi-byte UTF-8 characters are all 0x80 or above, so
  // they pass through untouched. L"C:\\Temp\\Ä" becomes "c:\\temp\\Ä".
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return out;
}

std::wstring Trimmed(std::wstring_view text) {
  // L"  a b \n" gives L"a b"; text made only of blanks gives an empty string.
  std::size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring_view::npos) return {};
  return std::wstring(text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1));
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ScenarioError(file.string() + ": cannot be read");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the walk into a vector, so the elements can be indexed and kept while the document is
// changed later.
std::vector<Element*> Collected(xmldoc::ElementWalk walk) { return {walk.begin(), walk.end()}; }

// The properties the library's actions set on this run, from the "Set:" lines of their log.
std::set<std::wstring> PropertiesSetInLog(const std::wstring& logPath) {
  std::set<std::wstring> names;
  // A log that cannot be opened reads as no bytes, so the set comes back empty.
  std::ifstream in(standin::HostPath(logPath), std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const std::string& line : SplitLines(DecodeFile(bytes).text)) {
    constexpr std::string_view kSet = "=> Set: ";
    std::size_t at = line.find(kSet);
    if (at == std::string::npos) continue;
    std::size_t start = at + kSet.size();
    // For "... => Set: PELMOX: 1" the name is "PELMOX"; with no ": " after the name, find gives
    // npos and substr takes the rest of the line.
    names.insert(unicode::FromUtf8(line.substr(start, line.find(": ", start) - start)));
  }
  return names;
}

// A folder as a comparable text: lower case, ending in a backslash.
std::string FolderKey(std::wstring_view folder) {
  std::string key = AsciiLower(Trimmed(folder));
  // L" C:\\Program Files" gives "c:\\program files\\", which compares by prefix with folders keyed
  // the same way; an empty folder stays empty.
  if (!key.empty() && key.back() != '\\') key += '\\';
  return key;
}

// A condition on a feature or component nobody gave reads no state.
std::string UnknownItemMessage(const standin::ItemReference& item) {
  std::string name = unicode::ToUtf8(item.name);
  std::string message = "the condition reads the state of the ";
  message += item.component ? "component " : "feature ";
  message += name;
  message += ", which nobody gave (";
  message +=
      item.component ? "only a package's FeatureComponents give one" : "give it with --feature " + name + "=local";
  message += "): it has no state, so a test such as ";
  message += (item.component ? "$" : "&") + name;
  message += "=3 is false, whatever the installation does with it";
  return message;
}

class Checker {
 public:
  // The alsoSet names start out known, so properties the installation sets at run time raise no
  // warning.
  Checker(std::string file, DescriptionText text, std::set<std::wstring> alsoSet)
      : file_(std::move(file)), text_(std::move(text)), known_(std::move(alsoSet)) {}

  std::vector<Diagnostic> Run(const Scenario& scenario, CheckScope scope) {
    MachineRoot root;
    standin::MachineSetup setup;
    setup.root = root.Path();
    setup.tempFolder = scenario.temp;
    setup.environment = scenario.environment;
    standin::ResetMachine(setup);
    for (const std::wstring& folder : scenario.folders) MakeMachineFolder(folder);
    for (const auto& [path, bytes] : scenario.files) WriteMachineFile(path, bytes);
    // The description copy is the first entry of the scenario's files, so the scenario must hold
    // at least one file.
    const std::wstring& copy = scenario.files.begin()->first;

    standin::SessionSetup sessionSetup;
    sessionSetup.properties = scenario.properties;
    sessionSetup.features = scenario.features;
    sessionSetup.components = scenario.components;
    MSIHANDLE installation = standin::OpenSession(sessionSetup);
    // Items are keyed as (is component, name), so a feature and a component with the same name
    // stay apart.
    for (const auto& [name, state] : scenario.features) givenItems_.insert({false, name});
    for (const auto& [name, state] : scenario.components) givenItems_.insert({true, name});
    for (const auto& [name, value] : scenario.properties) known_.insert(name);
    for (const std::wstring& folder : scenario.folders) createdFolders_.push_back(FolderKey(folder));
    for (const std::wstring& folder : StandardFolders()) createdFolders_.push_back(FolderKey(folder));

    // The library prints the loader's messages; the check reports them in its own form.
    OutputCapture capture;
    capture.Start();
    // The capture is stopped and the session handle closed on both paths; an exception from Load
    // is then passed on unchanged.
    try {
      Load(installation, copy, scope);
    } catch (...) {
      capture.Stop();
      MsiCloseHandle(installation);
      throw;
    }
    capture.Stop();
    MsiCloseHandle(installation);

    // Sorting by line, column and message brings identical findings together. Clones from the
    // language expansion share their source's place, so one fault can be reported once per clone.
    std::sort(diagnostics_.begin(), diagnostics_.end(), [](const Diagnostic& a, const Diagnostic& b) {
      return std::tie(a.line, a.column, a.message) < std::tie(b.line, b.column, b.message);
    });
    // Only the first of each run of equal line, column and message is kept; severity and file play
    // no part in the comparison.
    diagnostics_.erase(std::unique(diagnostics_.begin(), diagnostics_.end(),
                                   [](const Diagnostic& a, const Diagnostic& b) {
                                     return std::tie(a.line, a.column, a.message) ==
                                            std::tie(b.line, b.column, b.message);
                                   }),
                       diagnostics_.end());
    return std::move(diagnostics_);
  }

 private:
  void Load(MSIHANDLE installation, const std::wstring& copy, CheckScope scope) {
    // As in the package: the custom properties first, then the prepare action's resolution.
    PlmSetCustomProperties(installation);
    runtime::CustomActionSession& session = runtime::TheSession();
    // Setting the custom properties before the session begins matches the package's order, so the
    // properties they set are in the log read below.
    session.Begin(installation, L"Check", L"PelmoCustom.log");
    // The check's lines reach the log, and the log is let go, however the check ends.
    struct LogRelease {
      runtime::CustomActionSession& session;
      ~LogRelease() { session.ReleaseLog(); }
    } release{session};
    // Properties written to the log as set by the library's actions count as known from here on.
    for (const std::wstring& name : PropertiesSetInLog(session.LogPath())) known_.insert(name);

    xmldoc::XmlDocumentFile file;
    xmldoc::Document* document = nullptr;
    if (!xmldoc::OpenXmlDocument(file, copy, document).Ok()) {
      ReportLoadFailure(file.LastErrorText());
      return;
    }
    // A Load-only check stops once the loader succeeds, so it can only ever report a load failure.
    if (scope == CheckScope::Load) return;
    if (document->Type() == nullptr) {
      Add(Place(document->Root()), Severity::Error,
          "no DOCTYPE: the attribute defaults live in the document type declaration (Product \"ALL\", Overwrite "
          "\"yes\", Unicode and AddACE \"no\"); without it a key's missing Product reads empty and is compared "
          "with ProductTLA, so every key without a Product attribute is dropped where ProductTLA is set (the full "
          "product sets PLM) and written only where it is not, and nothing validates the document");
    }
    // Syntax and twin checks run before the resolution changes the document in place, so they see
    // the text as written.
    CheckSyntax(*document);
    CheckTwins(*document);
    inideploy::ResolutionContext context;
    context.userTemplateName = session.GetProperty(L"PELMOUTNAME");
    context.userTemplatePath = session.GetProperty(L"PELMOUTPATH");
    // The File elements are collected before the resolution because it detaches some of them.
    // CheckDroppedFiles needs the full list to find those that vanished.
    std::vector<Element*> files = Collected(document->Elements(L"File"));
    inideploy::ResolveDescription(session, *document, context);
    CheckDroppedFiles(files);
    CheckResolved(*document);
  }

  // The writer makes no folders: a File's folder is one the installation makes (or an ancestor of
  // one) or one every Windows has.
  void CheckFolderMade(const Element* file) {
    std::wstring folder = file->GetAttribute(L"Path");
    std::string key = FolderKey(folder);
    bool made = std::any_of(createdFolders_.begin(), createdFolders_.end(),
                            [&key](const std::string& created) { return created.starts_with(key); });
    if (made) return;
    Add(PlaceInAttribute(file, L"Path", 0), Severity::Warning,
        "the Path of " + Quoted(file->GetAttribute(L"Name")) + " resolves to " + Quoted(folder) +
            ", a folder nothing in the installation makes; the writer makes no folders, so the file is not written");
  }

  // The resolution drops a File whose folder does not resolve to an absolute path; it is then
  // out of the document, and written nowhere.
  void CheckDroppedFiles(const std::vector<Element*>& files) {
    for (const Element* file : files) {
      // A File still attached survived the resolution. A detached one was dropped from the
      // document and is reported.
      if (file->Attached()) continue;
      std::wstring name = file->GetAttribute(L"Name");
      std::wstring folder = file->GetAttribute(L"Path");
      Add(PlaceInAttribute(file, L"Path", 0), Severity::Warning,
          "the Path of " + Quoted(name) + " resolves to " +
              (Trimmed(folder).empty() ? std::string("nothing") : Quoted(folder)) +
              ", not an absolute folder, so the file is not written");
    }
  }

  void ReportLoadFailure(const std::wstring& loaderText) {
    std::string text = unicode::ToUtf8(loaderText);
    std::size_t lineBreak = text.find('\n');
    std::string message = lineBreak == std::string::npos ? "" : text.substr(lineBreak + 1);
    std::smatch match;
    std::string head = text.substr(0, lineBreak);
    std::optional<int> line;
    if (std::regex_search(head, match, std::regex("on line ([0-9]+)"))) line = std::stoi(match[1]);
    FilePosition at{line.value_or(1), 1};
    const auto& parser = text_.FirstError();
    // The parser's own first error replaces the loader's line when the loader gives no line or the
    // same one, because the parser's position also carries a column.
    if (parser && (!line || parser->position.line == *line)) at = parser->position;
    // With no reason from the loader, the parser's message is used; with neither, a fixed text.
    if (message.empty()) message = parser ? parser->message : "the library's loader gives no reason";
    // The prepare action loads a copy in the temporary folder, where no DTD file beside the
    // original is found, on the simulated machine as on a real one.
    if (message.find("unable to open DTD") != std::string::npos) {
      message +=
          "; the installation loads a copy of the description from the temporary folder, so keep the DTD "
          "inside the document";
    }
    Add(at, Severity::Error, "does not load: " + message);
  }

  // Clones made by the language expansion have the place of the element they were cloned from.
  const ElementPlace* PlaceOf(const Element* element) const {
    const ElementPlace* place = text_.PlaceAt(element->SourceLine(), element->SourceColumn());
    // The place found at the element's source line and column counts only if its tag matches, so
    // an element that does not match its text gets no place.
    return place != nullptr && place->tag == element->Name() ? place : nullptr;
  }

  FilePosition Place(const Element* element) const {
    const ElementPlace* place = PlaceOf(element);
    return place != nullptr ? text_.PositionOf(place->start) : FilePosition{};
  }

  // Where a character of an element's text, or of one of its attributes, is; the element itself
  // when the text cannot be found.
  FilePosition PlaceInText(const Element* element, std::wstring_view value, std::size_t index) const {
    const ElementPlace* place = PlaceOf(element);
    if (place == nullptr) return {};
    auto offset = text_.OffsetInContent(*place, value, index);
    return text_.PositionOf(offset.value_or(place->start));
  }
  FilePosition PlaceInAttribute(const Element* element, std::wstring_view attribute, std::size_t index) const {
    const ElementPlace* place = PlaceOf(element);
    if (place == nullptr) return {};
    auto offset = text_.OffsetInAttribute(*place, attribute, index);
    return text_.PositionOf(offset.value_or(place->start));
  }

  void Add(FilePosition at, Severity severity, std::string message) {
    diagnostics_.push_back({file_, at.line, at.column, severity, std::move(message)});
  }

  // Formatted text: a path or a value. `where` tells a character's place.
  template <typename Where>
  void CheckFormattedText(std::wstring_view text, const std::string& what, Where where) {
    FormattedTextScan scan = ScanFormattedText(text);
    if (scan.unbalanced) {
      wchar_t c = scan.unbalanced->character;
      // Text the scan marks as written as it stands gets that effect whatever the character.
      // Otherwise a stray '[' or ']' keeps only itself in the text, and a stray brace is left as
      // written.
      std::string effect = scan.writtenAsItStands
                               ? "the installer writes the whole text as it stands, expanding no property"
                           : c == L'[' ? "it opens nothing and stays in the text; the rest expands"
                           : c == L']' ? "it closes nothing and stays in the text"
                                       : "the brace stays in the text as written";
      Add(where(scan.unbalanced->offset), Severity::Error,
          "unbalanced \"" + unicode::ToUtf8(std::wstring(1, c)) + "\" in " + what + " " + Quoted(text) + ": " + effect);
    }
    // Every property reference in the text is checked except the language tokens, which the
    // resolution replaces.
    for (const auto& reference : scan.properties) {
      if (!IsLanguageToken(reference.name)) {
        CheckProperty(reference.name, where(reference.offset + 1), "expands to nothing");
      }
    }
  }

  void CheckProperty(const std::wstring& name, FilePosition at, const std::string& effect) {
    // A name set by the scenario, the log or alsoSet, or one the installer itself defines, is
    // accepted without a warning.
    if (known_.contains(name) || IsInstallerProperty(name)) return;
    Add(at, Severity::Warning,
        "nothing sets the property " + unicode::ToUtf8(name) +
            " (not the first installation, not --property, not the library's actions, not the installer), so it " +
            effect);
  }

  // Two keys of one section with the same condition and overlapping product filters are written
  // together whenever one of them is, whatever the installation.
  void CheckTwins(const xmldoc::Document& document) {
    for (Element* section : document.Elements(L"Section")) {
      std::vector<Element*> data = Collected(section->Descendants(L"Data"));
      // Each later Data is compared with every earlier one in the section. The break reports it
      // once, against the first twin: for twins a, b, c, both b and c are reported against a.
      for (std::size_t later = 0; later < data.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
          if (Twins(data[earlier], data[later])) {
            ReportKeyTwice(data[later]->GetAttribute(L"Key"), section->GetAttribute(L"Name"), data[earlier],
                           data[later]);
            break;
          }
        }
      }
    }
  }

  static bool Twins(const Element* a, const Element* b) {
    auto condition = [](const Element* data) {
      const Element* element = data->FindChild(L"Condition");
      return element != nullptr ? element->Text() : std::wstring();
    };
    std::wstring productA = a->GetAttribute(L"Product");
    std::wstring productB = b->GetAttribute(L"Product");
    // Filters overlap when equal or when either is "ALL": "ALL" with "PLM" overlaps, "PLM" with
    // "STD" does not.
    bool productsOverlap = productA == productB || productA == L"ALL" || productB == L"ALL";
    // Keys are compared trimmed and ASCII lower-cased, while conditions must match exactly, so
    // "Key" and " key" with the same condition are twins.
    return AsciiLower(Trimmed(a->GetAttribute(L"Key"))) == AsciiLower(Trimmed(b->GetAttribute(L"Key"))) &&
           condition(a) == condition(b) && productsOverlap;
  }

  void CheckSyntax(const xmldoc::Document& document) {
    for (Element* file : document.Elements(L"File")) {
      std::wstring path = file->GetAttribute(L"Path");
      // The lambda turns an offset in the Path value into a place in the Path attribute's source
      // text.
      CheckFormattedText(path, "the Path", [&](std::size_t i) { return PlaceInAttribute(file, L"Path", i); });
      for (Element* data : file->Descendants(L"Data")) {
        std::wstring value = data->Text();
        CheckFormattedText(value, "the value", [&](std::size_t i) { return PlaceInText(data, value, i); });
        if (Element* condition = data->FindChild(L"Condition")) CheckCondition(condition);
      }
    }
  }

  void CheckCondition(const Element* element) {
    std::wstring condition = element->Text();
    // An empty condition is skipped entirely, so it yields no property, item or parse diagnostics.
    if (condition.empty()) return;
    standin::ConditionSyntax syntax = standin::InspectCondition(condition);
    for (const std::wstring& name : syntax.properties) {
      // find places the warning at the first occurrence of the name's text in the condition, which
      // may lie inside a longer word.
      CheckProperty(name, PlaceInText(element, condition, condition.find(name)), "reads as empty");
    }
    for (const standin::ItemReference& item : syntax.items) {
      // reportedItems_ is keyed by name alone, so an unknown item is reported once in the whole
      // check, at its first condition, even if it appears as a feature and as a component.
      if (givenItems_.contains({item.component, item.name}) || !reportedItems_.insert(item.name).second) continue;
      Add(PlaceInText(element, condition, condition.find(item.name)), Severity::Warning, UnknownItemMessage(item));
    }
    if (!syntax.errorOffset) return;
    std::size_t at = *syntax.errorOffset;
    // Conditions quote their strings in double quotes; single ones set them apart here.
    std::string where = at >= condition.size() ? ": it ends too early"
                                               : " at character " + std::to_string(at + 1) + " ('" +
                                                     unicode::ToUtf8(condition.substr(at)) + "')";
    Add(PlaceInText(element, condition, at), Severity::Error,
        "the installer cannot parse the condition '" + unicode::ToUtf8(condition) + "'" + where +
            "; it takes it as false, so the key is never written");
  }

  void CheckResolved(const xmldoc::Document& document) {
    for (Element* file : document.Elements(L"File")) {
      std::wstring name = file->GetAttribute(L"Name");
      // Any value other than exactly "yes", an absent one included, makes the file 8-bit; the
      // comparison is case-sensitive.
      bool eightBit = file->GetAttribute(L"Unicode") != L"yes";
      // Keys are gathered per File by lowered, trimmed section name, so two Section elements with
      // the same name share one key set.
      std::map<std::string, std::map<std::string, const Element*>> keys;
      CheckFolderMade(file);
      for (Element* section : file->Descendants(L"Section")) {
        std::wstring sectionName = section->GetAttribute(L"Name");
        CheckSectionName(sectionName, section);
        if (eightBit) CheckEightBit(sectionName, name, section, L"section name");
        auto& sectionKeys = keys[AsciiLower(Trimmed(sectionName))];
        for (Element* data : section->Descendants(L"Data")) {
          std::wstring key = data->GetAttribute(L"Key");
          if (eightBit) {
            CheckEightBit(key, name, data, L"key");
            CheckEightBit(data->Text(), name, data, L"value");
          }
          // emplace keeps the first Data for a key. Each later one with the same lowered, trimmed
          // key is reported against that first one.
          auto [earlier, first] = sectionKeys.emplace(AsciiLower(Trimmed(key)), data);
          if (!first) ReportKeyTwice(key, sectionName, earlier->second, data);
        }
      }
    }
  }

  // The resolution replaces only the language tokens in a section name; any other bracketed text
  // is written as it stands.
  void CheckSectionName(const std::wstring& name, const Element* section) {
    std::size_t open = name.find(L'[');
    // Only the first bracketed run is looked at, so a section gets one warning at most. For
    // "Opt[X]y" it reports "[X]".
    std::size_t close = open == std::wstring::npos ? open : name.find(L']', open);
    if (close == std::wstring::npos) return;
    Add(Place(section), Severity::Warning,
        "the section name " + Quoted(name) + " keeps " + Quoted(name.substr(open, close - open + 1)) +
            " after resolution: only [PELMOLANGUAGE], [ALL_LANGUAGES] and [ALL_LANGNAMES] are replaced in a "
            "section name, so the section is written with the brackets");
  }

  void ReportKeyTwice(const std::wstring& key, const std::wstring& section, const Element* earlier,
                      const Element* later) {
    Add(Place(later), Severity::Warning,
        "key " + Quoted(key) + " appears twice in section " + Quoted(section) + " (also at line " +
            std::to_string(Place(earlier).line) +
            ") and both can be written; the later value replaces the earlier one");
  }

  void CheckEightBit(const std::wstring& text, const std::wstring& fileName, const Element* element,
                     const wchar_t* what) {
    // Text the ANSI code page can hold needs no Unicode file, so there is nothing to report.
    if (standin::AnsiCodePageHolds(text)) return;
    Add(Place(element), Severity::Warning,
        "the " + unicode::ToUtf8(what) + " " + Quoted(text) + " holds characters that an 8-bit file cannot hold; " +
            unicode::ToUtf8(fileName) + " has no Unicode=\"yes\", so they become look-alikes or \"?\"");
  }

  std::string file_;
  DescriptionText text_;
  std::set<std::wstring> known_;
  std::set<std::pair<bool, std::wstring>> givenItems_;  // (component, name)
  std::set<std::wstring> reportedItems_;
  std::vector<std::string> createdFolders_;
  std::vector<Diagnostic> diagnostics_;
};

const char* SeverityName(Severity severity) {
  // Any severity that is neither Error nor Warning is named "note".
  return severity == Severity::Error ? "error" : severity == Severity::Warning ? "warning" : "note";
}

}  // namespace

std::vector<Diagnostic> CheckDescription(const std::filesystem::path& description,
                                         const std::vector<std::string>& propertyAssignments,
                                         const std::vector<std::string>& environmentAssignments,
                                         const std::vector<std::string>& featureAssignments, CheckScope scope) {
  // The bytes are read before the scenario is built, so an unreadable file raises ScenarioError
  // first.
  DescriptionText text(ReadBytes(description));
  Scenario scenario = PreviewScenario(description, propertyAssignments, environmentAssignments, featureAssignments);
  // With no extra set properties, only the scenario, the log and the installer make a property
  // known.
  return Checker(description.string(), std::move(text), {}).Run(scenario, scope);
}

std::vector<Diagnostic> CheckDescriptionIn(const Scenario& scenario, std::string file, const std::string& bytes,
                                           const std::set<std::wstring>& alsoSet, CheckScope scope) {
  return Checker(std::move(file), DescriptionText(bytes), alsoSet).Run(scenario, scope);
}

std::string DiagnosticsText(const std::vector<Diagnostic>& diagnostics) {
  std::string out;
  for (const Diagnostic& d : diagnostics) {
    std::string place = d.line == 0 ? "" : ":" + std::to_string(d.line) + ":" + std::to_string(d.column);
    out += d.file + place + ": " + SeverityName(d.severity) + ": " + d.message + "\n";
  }
  return out;
}

std::string DiagnosticsJson(const std::vector<Diagnostic>& diagnostics) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const Diagnostic& d : diagnostics) {
    nlohmann::ordered_json entry{{"file", d.file}};
    if (d.line != 0) entry.update({{"line", d.line}, {"column", d.column}});
    entry.update({{"severity", SeverityName(d.severity)}, {"message", d.message}});
    array.push_back(entry);
  }
  // Invalid UTF-8 in a message is replaced instead of making the dump throw; the output is
  // indented by two spaces and ends in a newline.
  return array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace msisim
