// Reading a scenario: every rule of the format is checked here, before anything is run, and a
// breach is reported with the place it was found at.
#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "action_library.h"
#include "clock_text.h"
#include "file_text.h"
#include "preview.h"
#include "scenario.h"
#include "text/unicode.h"
#include "windows_path.h"

namespace msisim {

namespace {

using nlohmann::json;

// RunModeNamed returns a name's position cast to MSIRUNMODE, so this order must follow the enum's
// values: position 0 is MSIRUNMODE_ADMIN and position 18 is MSIRUNMODE_COMMIT.
constexpr std::array<std::string_view, 19> kRunModeNames{
    "MSIRUNMODE_ADMIN",      "MSIRUNMODE_ADVERTISE",        "MSIRUNMODE_MAINTENANCE",      "MSIRUNMODE_ROLLBACKENABLED",
    "MSIRUNMODE_LOGENABLED", "MSIRUNMODE_OPERATIONS",       "MSIRUNMODE_REBOOTATEND",      "MSIRUNMODE_REBOOTNOW",
    "MSIRUNMODE_CABINET",    "MSIRUNMODE_SOURCESHORTNAMES", "MSIRUNMODE_TARGETSHORTNAMES", "MSIRUNMODE_RESERVED11",
    "MSIRUNMODE_WINDOWS9X",  "MSIRUNMODE_ZAWENABLED",       "MSIRUNMODE_RESERVED14",       "MSIRUNMODE_RESERVED15",
    "MSIRUNMODE_SCHEDULED",  "MSIRUNMODE_ROLLBACK",         "MSIRUNMODE_COMMIT",
};

// The names conditions and the feature option accept. InstallStateNamed also accepts each state's
// number as decimal text, and InstallStateName uses this table in reverse.
constexpr std::array<std::pair<std::string_view, INSTALLSTATE>, 6> kInstallStates{{
    {"unknown", INSTALLSTATE_UNKNOWN},
    {"advertised", INSTALLSTATE_ADVERTISED},
    {"absent", INSTALLSTATE_ABSENT},
    {"local", INSTALLSTATE_LOCAL},
    {"source", INSTALLSTATE_SOURCE},
    {"default", INSTALLSTATE_DEFAULT},
}};

// Where in the document a value sits, written as a reader would look for it:
// machine.files["C:\x.ini"].encoding, actions[2].
class Place {
 public:
  // A key made only of letters, digits and underscores is appended after a dot, or stands alone at
  // the top. Any other key, including an empty one, is quoted with JSON escaping in brackets. For
  // example, a file key C:\x.ini under machine.files becomes machine.files["C:\\x.ini"].
  Place Key(const std::string& key) const {
    bool plain = !key.empty() &&
                 std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
    if (plain) return Place(text_.empty() ? key : text_ + "." + key);
    return Place(text_ + "[" + json(key).dump() + "]");
  }
  // An array element's place, for example actions[2].
  Place Index(std::size_t index) const { return Place(text_ + "[" + std::to_string(index) + "]"); }
  // An empty text means the document's root; it is named in words so a message never starts with
  // ": ".
  std::string Text() const { return text_.empty() ? "the top level" : text_; }

 private:
  // Places can only be built by Top, Key and Index, so every place names a path from the root.
  explicit Place(std::string text) : text_(std::move(text)) {}
  friend Place Top();
  std::string text_;
};

Place Top() { return Place(""); }

// Every format breach ends here as a ScenarioError reading "place: problem". LoadScenario later
// puts the file name in front.
[[noreturn]] void Refuse(const Place& place, const std::string& problem) {
  throw ScenarioError(place.Text() + ": " + problem);
}

// Integer and float kinds are tested before the switch. nlohmann splits numbers into signed,
// unsigned and float kinds, and is_number_integer covers both whole-number kinds.
std::string_view TypeName(const json& value) {
  if (value.is_number_integer()) return "a whole number";
  if (value.is_number_float()) return "a number with a fraction";
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "true or false";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "something else";
  }
}

[[noreturn]] void WrongType(const Place& place, const json& value, std::string_view wanted) {
  Refuse(place, "must be " + std::string(wanted) + ", not " + std::string(TypeName(value)));
}

// Checks only the type and that no key is unknown; required keys are checked by the callers. The
// first unknown key found is named together with the full list of allowed keys.
const json& Object(const json& value, const Place& place, std::initializer_list<std::string_view> keys) {
  if (!value.is_object()) WrongType(place, value, "an object");
  for (const auto& [key, member] : value.items()) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      std::string known;
      for (std::string_view name : keys) known += (known.empty() ? "" : ", ") + std::string(name);
      Refuse(place.Key(key), "unknown key; known here: " + known);
    }
  }
  return value;
}

// The value is converted from UTF-8 to a wide string; a non-string stops parsing with its type
// named.
std::wstring Text(const json& value, const Place& place) {
  if (!value.is_string()) WrongType(place, value, "a string");
  return unicode::FromUtf8(value.get<std::string>());
}

// Empty names are refused. Duplicate keys never reach this point, because
// ParseRejectingDuplicateKeys already refused them.
std::map<std::wstring, std::wstring> TextMap(const json& value, const Place& place) {
  if (!value.is_object()) WrongType(place, value, "an object of strings");
  std::map<std::wstring, std::wstring> map;
  for (const auto& [key, member] : value.items()) {
    if (key.empty()) Refuse(place, "a name must not be empty");
    map[unicode::FromUtf8(key)] = Text(member, place.Key(key));
  }
  return map;
}

// Returns the path unchanged, so it can wrap a Text call inside a push_back.
std::wstring WindowsPath(const std::wstring& path, const Place& place) {
  if (!IsWindowsPath(path)) {
    Refuse(place, "\"" + unicode::ToUtf8(path) +
                      "\" is not a Windows path of the machine (it needs a drive, as in C:\\..., or a share, as in "
                      "\\\\server\\share\\...)");
  }
  return path;
}

// Two spellings of one file on a case-insensitive machine would silently overwrite each other.
template <typename Container>
void RefuseSecondSpelling(const Container& seen, const std::wstring& path, const Place& place) {
  // Checks each earlier path one by one, so the cost grows with the square of the number of files.
  for (const auto& earlier : seen) {
    if (SamePathIgnoringCase(earlier, path)) {
      Refuse(place, "names the same file as \"" + unicode::ToUtf8(earlier) + "\" (Windows ignores letter case)");
    }
  }
}

// A file given line by line, each line ended as Windows ends it.
std::string JoinedLines(const json& value, const Place& place) {
  // Every line, the last one included, gets CRLF. For example ["a", "b"] gives "a\r\nb\r\n", and
  // an empty array gives an empty file.
  if (!value.is_array()) WrongType(place, value, "an array of lines");
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) text += unicode::ToUtf8(Text(value[i], place.Index(i))) + "\r\n";
  return text;
}

// Only the keys present change the scenario; an absent temp keeps the default of C:\Temp\.
void ReadMachine(const json& value, const Place& place, Scenario& scenario) {
  const json& machine = Object(value, place, {"temp", "environment", "folders", "files", "get_temp_path2"});
  if (machine.contains("get_temp_path2")) {
    const json& has = machine["get_temp_path2"];
    if (!has.is_boolean()) WrongType(place.Key("get_temp_path2"), has, "true or false");
    // The key states that the system has GetTempPath2W, so the stored flag is its negation.
    scenario.withoutTempPath2 = !has.get<bool>();
  }
  if (machine.contains("temp")) {
    Place at = place.Key("temp");
    scenario.temp = Text(machine["temp"], at);
    // An empty folder stands for a GetTempPathW that fails.
    if (!scenario.temp.empty()) WindowsPath(scenario.temp, at);
  }
  if (machine.contains("environment")) scenario.environment = TextMap(machine["environment"], place.Key("environment"));
  if (machine.contains("folders")) {
    Place at = place.Key("folders");
    const json& folders = machine["folders"];
    if (!folders.is_array()) WrongType(at, folders, "an array of Windows paths");
    for (std::size_t i = 0; i < folders.size(); ++i) {
      scenario.folders.push_back(WindowsPath(Text(folders[i], at.Index(i)), at.Index(i)));
    }
  }
  if (machine.contains("files")) {
    Place at = place.Key("files");
    const json& files = machine["files"];
    if (!files.is_object()) WrongType(at, files, "an object of files by Windows path");
    std::vector<std::wstring> seen;
    for (const auto& [key, file] : files.items()) {
      Place filePlace = at.Key(key);
      std::wstring path = WindowsPath(unicode::FromUtf8(key), filePlace);
      // WindowsPath has accepted the path, so it is not empty here.
      if (path.back() == L'\\') Refuse(filePlace, "a file path must not end with a backslash");
      RefuseSecondSpelling(seen, path, filePlace);
      seen.push_back(path);
      Object(file, filePlace, {"encoding", "text", "lines", "access"});
      if (!file.contains("encoding")) Refuse(filePlace, "\"encoding\" is missing (one of " + EncodingNames() + ")");
      // Equal answers mean both keys or neither were given; exactly one of them is required.
      if (file.contains("text") == file.contains("lines")) Refuse(filePlace, "give either \"text\" or \"lines\"");
      std::string encodingName = unicode::ToUtf8(Text(file["encoding"], filePlace.Key("encoding")));
      auto encoding = EncodingNamed(encodingName);
      if (!encoding) Refuse(filePlace.Key("encoding"), "\"" + encodingName + "\" is not one of " + EncodingNames());
      Place textPlace = filePlace.Key(file.contains("text") ? "text" : "lines");
      // The text is turned back into UTF-8 and then encoded into the named encoding's bytes, which
      // are what the file holds.
      std::string text = file.contains("text") ? unicode::ToUtf8(Text(file["text"], textPlace))
                                               : JoinedLines(file["lines"], textPlace);
      auto bytes = EncodeText(text, *encoding);
      if (!bytes) Refuse(textPlace, "holds characters that " + encodingName + " cannot store");
      // Files are keyed by the spelling given. RefuseSecondSpelling has already refused another
      // spelling that differs only in case.
      scenario.files[path] = *bytes;
      if (file.contains("access")) {
        std::string access = unicode::ToUtf8(Text(file["access"], filePlace.Key("access")));
        // The only access value accepted; ParseScenario later refuses it unless the scenario has
        // accounts.
        if (access != "administrators_only")
          Refuse(filePlace.Key("access"), "\"" + access + "\" is not \"administrators_only\"");
        scenario.administratorsOnly.push_back(path);
      }
    }
  }
}

// Each element must be a string that is a Windows path. Duplicates are not checked here.
std::vector<std::wstring> WindowsPaths(const json& value, const Place& place) {
  if (!value.is_array()) WrongType(place, value, "an array of Windows paths");
  std::vector<std::wstring> paths;
  for (std::size_t i = 0; i < value.size(); ++i)
    paths.push_back(WindowsPath(Text(value[i], place.Index(i)), place.Index(i)));
  return paths;
}

// "none", or the kinds of access another process still allows, joined by blanks ("read write").
std::optional<DWORD> ShareModeNamed(const std::string& text) {
  if (text == "none") return DWORD{0};
  DWORD mode = 0;
  std::size_t start = 0;
  // The bound is inclusive so that a text ending in a blank still produces a last, empty word,
  // which then fails the word tests.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (word == "read") {
      mode |= FILE_SHARE_READ;
    } else if (word == "write") {
      mode |= FILE_SHARE_WRITE;
    } else if (word == "delete") {
      mode |= FILE_SHARE_DELETE;
    } else {
      return std::nullopt;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return mode;
}

// Each key is read on its own; absent keys leave the FieldStaging defaults, so Empty() stays true
// for a field object with no keys.
void ReadField(const json& value, const Place& place, FieldStaging& field) {
  const json& staged =
      Object(value, place, {"read_only", "held", "missing_folders", "disk_full_after", "grants_refused"});
  if (staged.contains("read_only")) field.readOnly = WindowsPaths(staged["read_only"], place.Key("read_only"));
  if (staged.contains("missing_folders")) {
    field.missingFolders = WindowsPaths(staged["missing_folders"], place.Key("missing_folders"));
  }
  if (staged.contains("grants_refused")) {
    field.grantsRefused = WindowsPaths(staged["grants_refused"], place.Key("grants_refused"));
  }
  if (staged.contains("held")) {
    Place at = place.Key("held");
    const json& held = staged["held"];
    if (!held.is_object()) WrongType(at, held, "an object of share modes by Windows path");
    for (const auto& [key, mode] : held.items()) {
      std::wstring path = WindowsPath(unicode::FromUtf8(key), at.Key(key));
      std::string name = unicode::ToUtf8(Text(mode, at.Key(key)));
      auto shareMode = ShareModeNamed(name);
      if (!shareMode) Refuse(at.Key(key), "\"" + name + "\" is not a share mode (\"none\", or of read, write, delete)");
      field.held[path] = *shareMode;
    }
  }
  if (staged.contains("disk_full_after")) {
    const json& bytes = staged["disk_full_after"];
    // Negative numbers and numbers with a fraction fail this test, so the byte count is a whole
    // number of at least 0.
    if (!bytes.is_number_unsigned()) WrongType(place.Key("disk_full_after"), bytes, "a whole number of bytes");
    field.diskFullAfter = bytes.get<std::uint64_t>();
  }
}

// An empty product code is refused. Each product's properties must be an object of strings,
// checked by TextMap.
void ReadProducts(const json& value, const Place& place, Scenario& scenario) {
  if (!value.is_object()) WrongType(place, value, "an object of products by product code");
  for (const auto& [code, properties] : value.items()) {
    if (code.empty()) Refuse(place, "a product code must not be empty");
    scenario.products[unicode::FromUtf8(code)] = TextMap(properties, place.Key(code));
  }
}

// A bare string is shorthand for an immediate action with no run modes. namePlace points error
// messages about the name at the string itself or at its "name" key.
ScenarioAction ReadAction(const json& value, const Place& place) {
  ScenarioAction action;
  Place namePlace = place;
  if (value.is_string()) {
    action.name = value.get<std::string>();
  } else if (value.is_object()) {
    Object(value, place, {"name", "deferred", "rollback", "commit", "run_modes", "impersonate"});
    if (!value.contains("name")) Refuse(place, "\"name\" is missing");
    namePlace = place.Key("name");
    action.name = unicode::ToUtf8(Text(value["name"], namePlace));
    if (value.contains("deferred")) {
      if (!value["deferred"].is_boolean()) WrongType(place.Key("deferred"), value["deferred"], "true or false");
      action.deferred = value["deferred"].get<bool>();
    }
    // Setting both flags to true is refused when the second one is reached. A rollback or commit
    // action is forced to be deferred, and an explicit "deferred": false is refused.
    for (auto [key, script] : {std::pair{"rollback", Script::kRollback}, std::pair{"commit", Script::kCommit}}) {
      if (!value.contains(key)) continue;
      if (!value[key].is_boolean()) WrongType(place.Key(key), value[key], "true or false");
      if (!value[key].get<bool>()) continue;
      if (action.script != Script::kNow) Refuse(place.Key(key), "an action is a rollback or a commit action, not both");
      if (value.contains("deferred") && !action.deferred) {
        Refuse(place.Key(key), "a rollback or commit action is deferred: drop \"deferred\": false");
      }
      action.script = script;
      action.deferred = true;
    }
    // This is read after the script loop, so a rollback or commit action without "deferred" still
    // counts as deferred and may set impersonate.
    if (value.contains("impersonate")) {
      Place at = place.Key("impersonate");
      if (!value["impersonate"].is_boolean()) WrongType(at, value["impersonate"], "true or false");
      if (!action.deferred) Refuse(at, "only a deferred action runs impersonated or not");
      action.impersonate = value["impersonate"].get<bool>();
    }
    if (value.contains("run_modes")) {
      Place at = place.Key("run_modes");
      const json& modes = value["run_modes"];
      if (!modes.is_array()) WrongType(at, modes, "an array of run mode names");
      for (std::size_t i = 0; i < modes.size(); ++i) {
        std::string name = unicode::ToUtf8(Text(modes[i], at.Index(i)));
        auto mode = RunModeNamed(name);
        if (!mode) Refuse(at.Index(i), "\"" + name + "\" is not a run mode (MSIRUNMODE_ADMIN ... MSIRUNMODE_COMMIT)");
        // The scheduled mode is refused here; the deferred flag stands for it.
        if (*mode == MSIRUNMODE_SCHEDULED)
          Refuse(at.Index(i), "a deferred action is scheduled: use \"deferred\": true");
        action.runModes.push_back(*mode);
      }
    }
  } else {
    WrongType(place, value, "an action name or an object with \"name\"");
  }
  // Checked for both the string and the object form, against the library's exported names, which
  // the message lists.
  if (!IsActionName(action.name)) {
    std::string known;
    for (std::string_view name : kActionNames) known += (known.empty() ? "" : ", ") + std::string(name);
    Refuse(namePlace, "unknown action \"" + action.name + "\"; the library exports " + known);
  }
  return action;
}

// An account of the machine by name: SYSTEM or one of the scenario's accounts.
std::wstring AccountName(const json& value, const Place& place, const Accounts& accounts) {
  std::wstring name = Text(value, place);
  if (SamePathIgnoringCase(name, L"SYSTEM")) return L"SYSTEM";
  for (const standin::AccountSetup& user : accounts.users) {
    if (SamePathIgnoringCase(user.name, name)) return user.name;
  }
  // Refuse does not return, so control never runs off the end of this function.
  Refuse(place, "\"" + unicode::ToUtf8(name) + "\" is not SYSTEM or an account of \"accounts\"");
}

// Each key is an account name and each value is "standard" or "administrator". SYSTEM, in any
// letter case, and the empty name are refused.
void ReadAccounts(const json& value, const Place& place, Accounts& accounts) {
  if (!value.is_object()) WrongType(place, value, "an object of account kinds by name");
  for (const auto& [name, kind] : value.items()) {
    Place at = place.Key(name);
    std::string kindName = unicode::ToUtf8(Text(kind, at));
    if (name.empty() || SamePathIgnoringCase(unicode::FromUtf8(name), L"SYSTEM")) {
      Refuse(at, "name an account other than SYSTEM, which every machine has");
    }
    if (kindName != "standard" && kindName != "administrator") {
      Refuse(at, "\"" + kindName + "\" is not \"standard\" or \"administrator\"");
    }
    accounts.users.push_back({unicode::FromUtf8(name), kindName == "standard" ? standin::AccountKind::StandardUser
                                                                              : standin::AccountKind::Administrator});
  }
}

// "start", or one key: "before" or "after" an action, or a path pattern "created", "opened" or
// "deleted" by the actions.
void ReadWhen(const json& value, const Place& place, AttackerStep& step) {
  // The "start" shorthand leaves step.when at its default of kStart.
  if (value.is_string() && value.get<std::string>() == "start") return;
  const std::pair<const char*, AttackerStep::When> kinds[] = {{"before", AttackerStep::When::kBefore},
                                                              {"after", AttackerStep::When::kAfter},
                                                              {"created", AttackerStep::When::kCreated},
                                                              {"opened", AttackerStep::When::kOpened},
                                                              {"deleted", AttackerStep::When::kDeleted}};
  // The size is checked before Object, so an object with two keys gets this message, while a
  // single unknown key is refused by Object.
  if (!value.is_object() || value.size() != 1) {
    Refuse(place, "must be \"start\" or an object with one of before, after, created, opened, deleted");
  }
  Object(value, place, {"before", "after", "created", "opened", "deleted"});
  for (const auto& [key, when] : kinds) {
    if (!value.contains(key)) continue;
    step.when = when;
    Place at = place.Key(key);
    // Before and after take an action name checked against the library; the other three take a
    // path pattern that must pass the Windows path check.
    if (when == AttackerStep::When::kBefore || when == AttackerStep::When::kAfter) {
      step.action = unicode::ToUtf8(Text(value[key], at));
      if (!IsActionName(step.action)) Refuse(at, "unknown action \"" + step.action + "\"");
    } else {
      step.pattern = WindowsPath(Text(value[key], at), at);
    }
  }
}

// Each optional key is cross-checked against the step kind: a key is refused when the kind does
// not use it and is required when the kind does. "do" and "path" are always required.
AttackerStep ReadStep(const json& value, const Place& place) {
  Object(value, place, {"when", "do", "path", "target", "name", "text", "encoding", "share", "access", "control"});
  AttackerStep step;
  if (!value.contains("do")) Refuse(place, "\"do\" is missing");
  if (!value.contains("path")) Refuse(place, "\"path\" is missing");
  // Without "when" the step keeps kStart.
  if (value.contains("when")) ReadWhen(value["when"], place.Key("when"), step);
  step.what = unicode::ToUtf8(Text(value["do"], place.Key("do")));
  step.path = WindowsPath(Text(value["path"], place.Key("path")), place.Key("path"));
  static const std::set<std::string> kSteps{"create_folder", "create_file", "write",      "replace",
                                            "delete",        "rename",      "junction",   "hard_link",
                                            "redirect",      "hold",        "set_access", "read"};
  if (!kSteps.contains(step.what)) {
    Refuse(place.Key("do"), "\"" + step.what +
                                "\" is not one of create_folder, create_file, write, replace, delete, rename, "
                                "junction, hard_link, redirect, hold, set_access, read");
  }
  bool targeted =
      step.what == "rename" || step.what == "junction" || step.what == "hard_link" || step.what == "redirect";
  // rename, junction, hard_link and redirect need a target; every other kind must not give one.
  if (targeted != value.contains("target")) {
    Refuse(place, targeted ? "\"target\" is missing" : "\"target\" is not used here");
  }
  if (targeted) step.target = WindowsPath(Text(value["target"], place.Key("target")), place.Key("target"));
  if ((step.what == "redirect") != value.contains("name")) {
    Refuse(place, step.what == "redirect" ? "\"name\" is missing" : "\"name\" is only for a redirect");
  }
  if (value.contains("name")) step.name = Text(value["name"], place.Key("name"));
  // A writing step may leave out "text", and then its bytes stay empty. The encoding defaults to
  // utf-8 and is refused when no text is given.
  bool writes = step.what == "create_file" || step.what == "write" || step.what == "replace";
  if (value.contains("text")) {
    if (!writes) Refuse(place.Key("text"), "only create_file, write and replace take a text");
    std::string encodingName =
        value.contains("encoding") ? unicode::ToUtf8(Text(value["encoding"], place.Key("encoding"))) : "utf-8";
    auto encoding = EncodingNamed(encodingName);
    if (!encoding) Refuse(place.Key("encoding"), "\"" + encodingName + "\" is not one of " + EncodingNames());
    auto bytes = EncodeText(unicode::ToUtf8(Text(value["text"], place.Key("text"))), *encoding);
    if (!bytes) Refuse(place.Key("text"), "holds characters that " + encodingName + " cannot store");
    step.bytes = *bytes;
  } else if (value.contains("encoding")) {
    Refuse(place.Key("encoding"), "only a text has an encoding");
  }
  // hold, and only hold, must say what other processes may still do with the file, using the words
  // ShareModeNamed takes.
  if ((step.what == "hold") != value.contains("share")) {
    Refuse(place, step.what == "hold" ? "\"share\" is missing" : "\"share\" is only for hold");
  }
  if (value.contains("share")) {
    std::string name = unicode::ToUtf8(Text(value["share"], place.Key("share")));
    auto shareMode = ShareModeNamed(name);
    if (!shareMode) Refuse(place.Key("share"), "\"" + name + "\" is not a share mode");
    step.shareMode = *shareMode;
  }
  // set_access must give "everyone" or "owner_only"; other step kinds must not give an access key.
  if ((step.what == "set_access") != value.contains("access")) {
    Refuse(place, step.what == "set_access" ? "\"access\" is missing" : "\"access\" is only for set_access");
  }
  if (value.contains("access")) {
    step.access = unicode::ToUtf8(Text(value["access"], place.Key("access")));
    if (step.access != "everyone" && step.access != "owner_only") {
      Refuse(place.Key("access"), "\"" + step.access + "\" is not \"everyone\" or \"owner_only\"");
    }
  }
  if (value.contains("control")) {
    if (!value["control"].is_boolean()) WrongType(place.Key("control"), value["control"], "true or false");
    step.control = value["control"].get<bool>();
  }
  return step;
}

// An administrator attacked by its own unelevated processes: the attacker acts with the other half
// of the account's split token.
void ReadUnelevated(const json& value, const Place& place, Accounts& accounts) {
  // Expects ReadAttacker to have already stored a non-SYSTEM account from users. A value of false
  // leaves that account unchanged.
  if (!value.is_boolean()) WrongType(place, value, "true or false");
  if (!value.get<bool>()) return;
  auto user = std::find_if(accounts.users.begin(), accounts.users.end(),
                           [&](const standin::AccountSetup& account) { return account.name == accounts.attacker; });
  // AccountName returned a name exactly as stored in users, and SYSTEM was refused before this
  // call, so the search finds the entry.
  if (user->kind != standin::AccountKind::Administrator) {
    Refuse(place, "only an administrator has unelevated processes; " + unicode::ToUtf8(accounts.attacker) +
                      " is a standard user");
  }
  // From here on, the stepping account's name is the administrator's unelevated half, not the
  // administrator itself.
  accounts.attacker = standin::UnelevatedAccount(accounts.attacker);
}

// Must run after ReadAccounts, because AccountName looks names up in accounts.users. "unelevated"
// is read before the steps, but the steps do not depend on it.
void ReadAttacker(const json& value, const Place& place, Accounts& accounts) {
  Object(value, place, {"account", "unelevated", "steps"});
  if (!value.contains("account")) Refuse(place, "\"account\" is missing");
  accounts.attacker = AccountName(value["account"], place.Key("account"), accounts);
  if (accounts.attacker == L"SYSTEM") Refuse(place.Key("account"), "the attacker is a user, not SYSTEM");
  if (value.contains("unelevated")) ReadUnelevated(value["unelevated"], place.Key("unelevated"), accounts);
  if (!value.contains("steps")) Refuse(place, "\"steps\" is missing");
  const json& steps = value["steps"];
  if (!steps.is_array()) WrongType(place.Key("steps"), steps, "an array of steps");
  for (std::size_t i = 0; i < steps.size(); ++i)
    accounts.steps.push_back(ReadStep(steps[i], place.Key("steps").Index(i)));
}

// A standard user's repair of a per-machine product, as the installer runs one that user starts:
// the immediate actions as the user, in maintenance mode, and the deferred ones that do not
// impersonate (the default here) as the system account.
// The scenario has accounts: without them "repair_by" was refused.
void StageRepair(const json& document, const Place& top, Scenario& scenario) {
  // Runs after the accounts block and after the actions are parsed. The optional deref on
  // scenario.accounts relies on ParseScenario having refused "repair_by" without accounts.
  Place at = top.Key("repair_by");
  if (document.contains("runs_as")) Refuse(top.Key("runs_as"), "is given with \"repair_by\", whose account runs it");
  Accounts& accounts = *scenario.accounts;
  accounts.runsAs = AccountName(document["repair_by"], at, accounts);
  auto user = std::find_if(accounts.users.begin(), accounts.users.end(),
                           [&](const standin::AccountSetup& setup) { return setup.name == accounts.runsAs; });
  // SYSTEM, which is not in users, and administrator accounts are both refused.
  if (user == accounts.users.end() || user->kind != standin::AccountKind::StandardUser) {
    Refuse(at, "\"" + unicode::ToUtf8(accounts.runsAs) + "\" is not a \"standard\" account of \"accounts\"");
  }
  // What the installer sets for a repair of the whole product that is installed for the machine;
  // the scenario's own properties win.
  for (const auto& [name, value] : {std::pair{L"Installed", L"00:00:00"}, std::pair{L"REINSTALL", L"ALL"},
                                    std::pair{L"REINSTALLMODE", L"omus"}, std::pair{L"ALLUSERS", L"1"}}) {
    // try_emplace leaves any property the scenario already set untouched.
    scenario.properties.try_emplace(name, value);
  }
  // scenario.actions holds one entry per element of "actions" in order, so index i matches
  // document["actions"][i]. With a package, the list is empty and the loop does nothing.
  for (std::size_t i = 0; i < scenario.actions.size(); ++i) {
    ScenarioAction& action = scenario.actions[i];
    if (!action.deferred) {
      // Maintenance mode is added to an immediate action only once, even if listed already.
      if (std::find(action.runModes.begin(), action.runModes.end(), MSIRUNMODE_MAINTENANCE) == action.runModes.end())
        action.runModes.push_back(MSIRUNMODE_MAINTENANCE);
    } else if (!document["actions"][i].contains("impersonate")) {
      // Only a deferred action without an explicit impersonate key is switched to run as the
      // system account.
      action.impersonate = false;
    }
  }
}

// nlohmann keeps the last of two equal keys without a word; a scenario would then lose a file
// or a property silently.
json ParseRejectingDuplicateKeys(std::string_view text) {
  // Holds one set of keys per object still open, because the same key may appear in sibling or
  // nested objects. Only the first duplicate is kept for the message. For example {"a":1,"a":2} is
  // refused, while {"a":{"x":1},"b":{"x":2}} is accepted.
  std::vector<std::set<std::string>> open;
  std::string duplicate;
  auto callback = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) open.emplace_back();
    if (event == json::parse_event_t::object_end) open.pop_back();
    if (event == json::parse_event_t::key && duplicate.empty() &&
        !open.back().insert(parsed.get<std::string>()).second) {
      duplicate = parsed.get<std::string>();
    }
    // Returning true keeps every value, so the callback only watches keys and never filters.
    return true;
  };
  json document;
  try {
    document = json::parse(text, callback);
  } catch (const json::parse_error& error) {
    std::string what = error.what();
    // Removes the bracketed exception id that nlohmann puts at the start of its message, keeping
    // the position and the reason.
    std::size_t bracket = what.find("] ");
    throw ScenarioError("not valid JSON: " + (bracket == std::string::npos ? what : what.substr(bracket + 2)));
  }
  if (!duplicate.empty()) throw ScenarioError("the key " + json(duplicate).dump() + " appears twice in one object");
  return document;
}

}  // namespace

// Compares the full name exactly, including case, so "msirunmode_commit" is not found.
std::optional<MSIRUNMODE> RunModeNamed(std::string_view name) {
  for (std::size_t i = 0; i < kRunModeNames.size(); ++i) {
    if (kRunModeNames[i] == name) return static_cast<MSIRUNMODE>(i);
  }
  return std::nullopt;
}

// Also accepts the state's value as decimal text, such as "-1" for INSTALLSTATE_UNKNOWN. Other
// spellings of a number, such as "03" or "+3", match nothing.
std::optional<INSTALLSTATE> InstallStateNamed(std::string_view name) {
  for (const auto& [text, state] : kInstallStates) {
    if (name == text || name == std::to_string(static_cast<int>(state))) return state;
  }
  return std::nullopt;
}

// A state outside the table comes back as its number, the same text InstallStateNamed accepts for
// the listed ones.
std::string InstallStateName(INSTALLSTATE state) {
  for (const auto& [text, known] : kInstallStates) {
    if (known == state) return std::string(text);
  }
  return std::to_string(static_cast<int>(state));
}

void ApplyFeatureAssignments(std::map<std::wstring, standin::ItemState>& features,
                             const std::vector<std::string>& assignments, INSTALLSTATE installed) {
  for (const std::string& text : assignments) {
    std::size_t equals = text.find('=');
    // Splits at the first '='. "Main=local" sets the requested state, while "Main", "=local" and
    // "Main=" are refused.
    auto state = equals == std::string::npos ? std::nullopt : InstallStateNamed(text.substr(equals + 1));
    if (equals == 0 || !state) {
      throw ScenarioError("--feature " + text +
                          ": expected NAME=STATE, STATE one of unknown, advertised, absent, local, source, default or "
                          "-1, 1 to 5");
    }
    auto [feature, added] = features.try_emplace(unicode::FromUtf8(text.substr(0, equals)));
    // Only a feature new to the map gets the given installed state; one that is already present
    // keeps its own.
    if (added) feature->second.installed = installed;
    feature->second.action = *state;
  }
}

namespace {

// "installed" and "requested" of each feature or component, by name or number.
std::map<std::wstring, standin::ItemState> ReadItemStates(const json& value, const Place& place) {
  // A whole number is turned into its decimal text and looked up like a name, so 3 and "3" are
  // read the same. Keys left out keep ItemState's defaults.
  if (!value.is_object()) WrongType(place, value, "an object of states by name");
  std::map<std::wstring, standin::ItemState> items;
  for (const auto& [name, states] : value.items()) {
    if (name.empty()) Refuse(place, "a name must not be empty");
    Place at = place.Key(name);
    Object(states, at, {"installed", "requested"});
    standin::ItemState& item = items[unicode::FromUtf8(name)];
    for (auto [key, state] : {std::pair{"installed", &item.installed}, std::pair{"requested", &item.action}}) {
      if (!states.contains(key)) continue;
      const json& given = states[key];
      std::string text =
          given.is_number_integer() ? std::to_string(given.get<int>()) : unicode::ToUtf8(Text(given, at.Key(key)));
      auto parsed = InstallStateNamed(text);
      if (!parsed) {
        Refuse(at.Key(key),
               "\"" + text + "\" is not a state (unknown, advertised, absent, local, source, default or -1, 1 to 5)");
      }
      *state = *parsed;
    }
  }
  return items;
}

// A description named by file goes where the prepare action looks first.
void ReadDescription(const json& value, const Place& place, const std::filesystem::path& folder, Scenario& scenario) {
  // Must run after "properties" is read, since it refuses any description-folder property already
  // set. The file's bytes are handed unchanged to PlaceDescription, which decides where they go.
  std::string name = unicode::ToUtf8(Text(value, place));
  // A relative name resolves against the scenario's folder; an absolute one is used as it stands.
  std::filesystem::path file = folder / std::filesystem::path(name);
  for (const auto& [name, ignored] : scenario.properties) {
    if (IsDescriptionFolderProperty(name)) {
      Refuse(place, "properties." + unicode::ToUtf8(name) + " is set too; with a description file the simulator " +
                        "decides where the description goes");
    }
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) Refuse(place, json(name).dump() + " cannot be read (looked for at " + file.string() + ")");
  PlaceDescription(scenario, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

}  // namespace

// Sections are read in a set order: properties before description, and accounts before repair_by,
// which also needs the actions. "package" and "actions" exclude each other, and one of them is
// required.
Scenario ParseScenario(std::string_view jsonText, const std::filesystem::path& folder) {
  json document = ParseRejectingDuplicateKeys(jsonText);
  Place top = Top();
  Object(document, top,
         {"comment", "machine", "field", "products", "properties", "features", "components", "description", "actions",
          "package", "outcome", "clock", "guid_seed", "accounts", "runs_as", "attacker", "victims", "repair_by"});
  Scenario scenario;
  if (document.contains("comment")) scenario.comment = unicode::ToUtf8(Text(document["comment"], top.Key("comment")));
  if (document.contains("machine")) ReadMachine(document["machine"], top.Key("machine"), scenario);
  if (document.contains("field")) ReadField(document["field"], top.Key("field"), scenario.field);
  if (document.contains("products")) ReadProducts(document["products"], top.Key("products"), scenario);
  if (document.contains("properties")) scenario.properties = TextMap(document["properties"], top.Key("properties"));
  if (document.contains("features")) scenario.features = ReadItemStates(document["features"], top.Key("features"));
  if (document.contains("components")) {
    scenario.components = ReadItemStates(document["components"], top.Key("components"));
  }
  if (document.contains("description")) {
    ReadDescription(document["description"], top.Key("description"), folder, scenario);
  }
  if (document.contains("package")) {
    if (document.contains("actions")) {
      Refuse(top.Key("actions"), "is given with \"package\", whose InstallExecuteSequence decides the actions");
    }
    Place at = top.Key("package");
    // The package is only checked to be readable here, not read.
    std::filesystem::path package = folder / std::filesystem::path(unicode::ToUtf8(Text(document["package"], at)));
    if (!std::ifstream(package, std::ios::binary)) Refuse(at, package.string() + " cannot be read");
    scenario.package = package;
  } else {
    if (!document.contains("actions")) Refuse(top, "\"actions\" is missing");
    const json& actions = document["actions"];
    if (!actions.is_array()) WrongType(top.Key("actions"), actions, "an array of actions");
    for (std::size_t i = 0; i < actions.size(); ++i) {
      scenario.actions.push_back(ReadAction(actions[i], top.Key("actions").Index(i)));
    }
  }
  if (document.contains("outcome")) {
    Place at = top.Key("outcome");
    std::string outcome = unicode::ToUtf8(Text(document["outcome"], at));
    if (outcome != "succeeded" && outcome != "failed")
      Refuse(at, "\"" + outcome + "\" is not \"succeeded\" or \"failed\"");
    scenario.failed = outcome == "failed";
  }
  if (document.contains("clock")) {
    Place at = top.Key("clock");
    std::string text = unicode::ToUtf8(Text(document["clock"], at));
    scenario.clock = ParseUtcTime(text);
    if (!scenario.clock) Refuse(at, "\"" + text + "\" is not a UTC time like 2026-03-02T09:30:00Z");
  }
  if (document.contains("accounts")) {
    Accounts& accounts = scenario.accounts.emplace();
    ReadAccounts(document["accounts"], top.Key("accounts"), accounts);
    if (document.contains("runs_as")) accounts.runsAs = AccountName(document["runs_as"], top.Key("runs_as"), accounts);
    if (document.contains("attacker")) ReadAttacker(document["attacker"], top.Key("attacker"), accounts);
    if (document.contains("victims")) accounts.victims = WindowsPaths(document["victims"], top.Key("victims"));
  } else {
    // These keys all depend on accounts and are refused on a machine that has none.
    for (const char* key : {"runs_as", "attacker", "victims", "repair_by"}) {
      if (document.contains(key)) Refuse(top.Key(key), "needs \"accounts\": a machine without them has one account");
    }
    // Only the first administrators-only file is named, at its "access" key, in the message.
    if (!scenario.administratorsOnly.empty()) {
      Refuse(top.Key("machine").Key("files").Key(unicode::ToUtf8(scenario.administratorsOnly.front())).Key("access"),
             "needs \"accounts\": a machine without them has no access lists");
    }
  }
  if (document.contains("repair_by")) StageRepair(document, top, scenario);
  if (document.contains("guid_seed")) {
    const json& seed = document["guid_seed"];
    // Like disk_full_after, this must be a non-negative whole number.
    if (!seed.is_number_unsigned()) WrongType(top.Key("guid_seed"), seed, "a whole number of at least 0");
    scenario.guidSeed = seed.get<std::uint64_t>();
  }
  return scenario;
}

// Reads the file as raw bytes and uses its folder as the base for relative description and package
// paths. Any format error is reported again with the file's name in front.
Scenario LoadScenario(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ScenarioError(file.string() + ": cannot be read");
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    return ParseScenario(text, file.parent_path());
  } catch (const ScenarioError& error) {
    throw ScenarioError(file.string() + ": " + error.what());
  }
}

}  // namespace msisim
