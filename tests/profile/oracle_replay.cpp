/*
 * Replays each recorded case in two ways. ReplayCase writes the case's initial bytes to the host
 * file behind a Windows path, makes each recorded call through the profile API and compares
 * returns, buffers and last errors. ReplayCaseThroughEngine keeps the file as an in-memory byte
 * string, parses it afresh for every call and sends reads and writes to the engine's profile
 * functions. Both paths use one CallChecker per call, which compares only the fields the record
 * holds and appends mismatches to a shared Differences. RecordedCases loads the cases from
 * ORACLE_DIR and first rewrites the expected outcomes of the cases named in Decisions.
 */
#include "oracle_replay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

#include "fsutil/profile_file.h"
#include "inifile/ini_file.h"
#include "platform/host/control.h"
#include "platform/host/profile/profile_reads.h"
#include "platform/host/profile/profile_writes.h"
#include "text/unicode.h"

namespace profile_testing {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::string_literals;

namespace {

// What the probe's buffers were filled with, to see which cells a call wrote.
constexpr wchar_t kUntouched = 0x2591;
// Extra cells past the declared size, so a call that writes beyond size leaves cells that no
// longer hold the fill, which the overrun check then sees.
constexpr std::size_t kGuardCells = 16;

// JSON strings are UTF-8, and these convert between them and the wide strings the profile calls
// take.
std::wstring Wide(const json& text) { return unicode::FromUtf8(text.get<std::string>()); }
std::string Narrow(std::wstring_view text) { return unicode::ToUtf8(text); }

// A JSON null gives nullopt, so the call receives a null pointer rather than an empty string.
// Callers check that the field is present before calling this.
std::optional<std::wstring> OptionalWide(const json& call, const char* field) {
  if (call[field].is_null()) return std::nullopt;
  return Wide(call[field]);
}

// Keeps null and empty apart: nullopt becomes nullptr, and an empty string becomes a pointer to an
// empty string. The pointer is valid only while the optional lives and is unchanged.
LPCWSTR Pointer(const std::optional<std::wstring>& text) { return text ? text->c_str() : nullptr; }

// Gives nullopt for a missing file, so the check can tell a missing file from an empty one.
// Otherwise it returns every byte, read in binary mode so line ends stay as written.
std::optional<std::string> FileBytes(const fs::path& host) {
  if (!fs::exists(host)) return std::nullopt;
  std::ifstream in(host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compares one call's actual outcomes with its recorded result object and labels each mismatch. It
// holds references to the expected JSON and to the Differences, so both must outlive it. A field
// absent from the record is not checked.
class CallChecker {
 public:
  CallChecker(std::string label, const json& expected, Differences& differences)
      : label_(std::move(label)), expected_(expected), differences_(differences) {}

  void Number(const char* field, long long actual) {
    if (!expected_.contains(field)) return;
    long long wanted = expected_[field].get<long long>();
    if (wanted != actual) Report(differences_.results, field, std::to_string(wanted), std::to_string(actual));
  }
  void Flag(const char* field, bool actual) {
    if (!expected_.contains(field)) return;
    bool wanted = expected_[field].get<bool>();
    if (wanted != actual) Report(differences_.results, field, wanted ? "true" : "false", actual ? "true" : "false");
  }
  // Texts are compared in UTF-8 and reported as JSON-quoted strings, so embedded NULs and quotes
  // stay visible in the message.
  void Text(const char* field, const std::wstring& actual) {
    if (!expected_.contains(field)) return;
    std::string wanted = expected_[field].get<std::string>();
    if (wanted != Narrow(actual)) Report(differences_.results, field, json(wanted).dump(), json(Narrow(actual)).dump());
  }
  // Last-error mismatches go to their own list, which the stand-alone summary counts apart and the
  // engine replay never fills.
  void LastError(DWORD actual) {
    if (!expected_.contains("lasterror")) return;
    auto wanted = expected_["lasterror"].get<DWORD>();
    if (wanted != actual) Report(differences_.lastErrors, "lasterror", std::to_string(wanted), std::to_string(actual));
  }
  // Unlike the other checks, "exists" must be present in the record. The bytes are compared as
  // hex, and only when both sides agree that the file exists.
  void File(const std::optional<std::string>& actual) {
    bool exists = expected_["exists"].get<bool>();
    if (exists != actual.has_value()) {
      Report(differences_.results, "exists", exists ? "true" : "false", actual ? "true" : "false");
    } else if (exists && expected_["hex"].get<std::string>() != HexOf(*actual)) {
      Report(differences_.results, "hex", expected_["hex"].get<std::string>(), HexOf(*actual));
    }
  }

 private:
  // Each difference reads like "call 2 GetPrivateProfileStringW ret: expected 5, got 4".
  void Report(std::vector<std::string>& into, const char* field, const std::string& wanted, const std::string& got) {
    into.push_back(label_ + " " + field + ": expected " + wanted + ", got " + got);
  }

  std::string label_;
  const json& expected_;
  Differences& differences_;
};

// A string list argument: the entries joined by NULs and closed by one more.
std::optional<std::wstring> EntryList(const json& entries) {
  // Null entries give nullopt, a null pointer for the call. For example, ["a=1","b=2"] gives
  // "a=1\0b=2\0\0". An empty list gets one extra NUL, so it becomes "\0\0" rather than a single
  // "\0".
  if (entries.is_null()) return std::nullopt;
  std::wstring list;
  for (const json& entry : entries) list += Wide(entry) + L'\0';
  list += L'\0';
  if (entries.empty()) list += L'\0';
  return list;
}

// Fills size cells plus the guard cells with the fill character, runs the call, and then counts as
// written everything up to the last cell that no longer holds the fill.
void CheckBufferCall(const json& call, CallChecker& check, const std::function<DWORD(LPWSTR, DWORD)>& run) {
  auto size = call["size"].get<DWORD>();
  std::vector<wchar_t> buffer(size + kGuardCells, kUntouched);
  // Cleared so that a call which leaves the last error alone is recorded as 0, not as whatever an
  // earlier call left.
  SetLastError(0);
  DWORD ret = run(buffer.data(), size);
  DWORD error = GetLastError();
  // Trailing fill cells are trimmed. For example, with size 8 and a call that writes "ab\0",
  // written is 3, raw is "ab\0", text is "ab" and overrun is false.
  std::size_t written = buffer.size();
  while (written > 0 && buffer[written - 1] == kUntouched) --written;
  std::wstring raw(buffer.data(), written);
  check.Number("ret", ret);
  // "text" is the part before the first NUL, as a C-string reader sees it; "raw" keeps every
  // written cell, NULs included.
  check.Text("text", raw.substr(0, raw.find(L'\0')));
  check.Text("raw", raw);
  // True when any cell at or past index size was changed.
  check.Flag("overrun", written > size);
  check.LastError(error);
}

// The arguments of one recorded call, as the stand-in and the engine both take them.
struct CallArguments {
  // A missing field and a JSON null both give nullopt. The JSON type of "default" decides its
  // role: a number fills number and leaves fallback empty, and anything else fills fallback and
  // leaves number at 0.
  explicit CallArguments(const json& call)
      : name(call["call"].get<std::string>()),
        section(call.contains("section") ? OptionalWide(call, "section") : std::nullopt),
        key(call.contains("key") ? OptionalWide(call, "key") : std::nullopt),
        fallback(call.contains("default") && !call["default"].is_number() ? OptionalWide(call, "default")
                                                                          : std::nullopt),
        value(call.contains("value") ? OptionalWide(call, "value") : std::nullopt),
        entries(call.contains("entries") ? EntryList(call["entries"]) : std::nullopt),
        number(call.contains("default") && call["default"].is_number() ? call["default"].get<INT>() : 0),
        size(call.contains("size") ? call["size"].get<UINT>() : 0) {
    // When data_hex is absent or null, data stays empty and Data() passes a null pointer.
    if (call.contains("data_hex") && !call["data_hex"].is_null())
      data = BytesOfHex(call["data_hex"].get<std::string>());
  }
  // The pointer into data stays valid only while this object lives and data is not reassigned.
  void* Data() { return data ? data->data() : nullptr; }

  std::string name;
  std::optional<std::wstring> section, key, fallback, value, entries;
  std::optional<std::string> data;
  INT number;
  UINT size;
};

// Gives the hex of UTF-16 little-endian text preceded by the FF FE byte order mark, the expected
// bytes of a Unicode file.
std::string Utf16Hex(const std::wstring& text) { return HexOf("\xFF\xFE" + unicode::ToUtf16LeBytes(text)); }

// Sets a list read's expected outcome: the count, every cell, and the text up to the first NUL.
// For example, "1\0" gives ret 1, raw "1\0" and text "1".
void ExpectList(json& result, DWORD ret, const std::string& raw) {
  result["ret"] = ret;
  result["raw"] = raw;
  result["text"] = raw.substr(0, raw.find('\0'));
}

// WritePrivateProfileSectionW with an empty list must leave the section in the file, creating it
// (and a missing file, in the encoding of a new file) where the recorded implementation left
// things alone. The rewrite that follows changes the bytes and the last error it leaves. Where
// Windows answers otherwise than the recorded implementation, Windows holds.
const std::map<std::string, std::function<void(json&)>>& Decisions() {
  // Keyed by case id, each entry edits that case's expected JSON in place before replay, with
  // calls indexed by their position in the case. The map is built once, on first use.
  static const std::map<std::string, std::function<void(json&)>> decisions = {
      {"writesection-002",
       [](json& c) {
         c["calls"][0]["result"]["lasterror"] = ERROR_INVALID_PARAMETER;
         // The 19 counts the cells before the final NUL: "First\0" is 6, "Second\0" is 7 and
         // "Third\0" is 6.
         ExpectList(c["calls"][1]["result"], 19, "First\0Second\0Third\0\0"s);
         c["final"]["hex"] = HexOf("[First]\r\nA=1\r\nB=2\r\n[Second]\r\nC=3\r\n[Third]\r\n");
       }},
      {"writesection-003",
       [](json& c) {
         c["calls"][0]["result"]["lasterror"] = ERROR_SUCCESS;
         // Replaces the whole "final" object, so the file is expected to exist and hold only the
         // one header.
         c["final"] = {{"exists", true}, {"hex", HexOf("[S]\r\n")}};
       }},
      {"writesection-005",
       [](json& c) {
         c["calls"][0]["result"]["lasterror"] = ERROR_ALREADY_EXISTS;
         c["final"]["hex"] = Utf16Hex(L"[S]\r\n");
       }},
      {"writesection-014", [](json& c) { c["calls"][0]["result"]["lasterror"] = ERROR_INVALID_PARAMETER; }},
      // Windows reads an empty section name from a "[]" section (tests/data/peer-wine, profile.c:161).
      {"read-036", [](json& c) { ExpectList(c["calls"][0]["result"], 1, "1\0"s); }},
      // A write opens its file creating it, so a removal from a missing file leaves an empty one, as
      // Windows does for WritePrivateProfileStringW (tests/data/peer-wine, profile.c:969).
      {"struct-004",
       [](json& c) {
         c["calls"][0]["result"]["lasterror"] = ERROR_SUCCESS;
         // An empty hex string means the file exists and holds no bytes.
         c["final"] = {{"exists", true}, {"hex", ""}};
       }},
      {"sequence-002",
       [](json& c) {
         c["calls"][2]["result"]["lasterror"] = ERROR_ALREADY_EXISTS;
         // The dump at call 4 expects a Unicode file with a byte order mark, while calls 2 and 5
         // expect ERROR_ALREADY_EXISTS.
         c["calls"][4]["result"]["hex"] = Utf16Hex(
             L"[Directories]\r\nProjectPath=C:\\Projects\r\nIESFileLocation=C:\\IES\\\r\n[Colors]\r\n"
             L"[Install]\r\nInstallGUID={11111111-2222-3333-4444-555555555555}\r\n");
         c["calls"][5]["result"]["lasterror"] = ERROR_ALREADY_EXISTS;
       }},
  };
  return decisions;
}

}  // namespace

// Writes the initial bytes only when the record says the file existed, so a case can start with no
// file. The folder must end with a separator, since the file name is appended to it.
Differences ReplayCase(const json& testCase, const std::wstring& folder) {
  Differences differences;
  std::wstring path = folder + Wide(testCase["file"]);
  fs::path host = standin::HostPath(path);
  if (testCase["initial"]["exists"].get<bool>()) {
    // The temporary stream writes and closes at the end of this statement, before any call opens
    // the file.
    std::ofstream(host, std::ios::binary) << BytesOfHex(testCase["initial"]["hex"].get<std::string>());
  }
  // path outlives the loop, so this pointer stays valid for every call.
  LPCWSTR file = path.c_str();

  int index = 0;
  for (const json& call : testCase["calls"]) {
    CallArguments args(call);
    // index counts every call, known or not, so each label matches the call's position in the
    // record.
    CallChecker check("call " + std::to_string(index++) + " " + args.name, call["result"], differences);
    // A write yields only a BOOL and a last error; its effect on the file is checked by later Dump
    // calls and by the final bytes.
    auto checkWrite = [&](const std::function<BOOL()>& run) {
      SetLastError(0);
      BOOL ret = run();
      DWORD error = GetLastError();
      check.Number("ret", ret);
      check.LastError(error);
    };

    if (args.name == "GetPrivateProfileStringW") {
      CheckBufferCall(call, check, [&](LPWSTR buffer, DWORD size) {
        return GetPrivateProfileStringW(Pointer(args.section), Pointer(args.key), Pointer(args.fallback), buffer, size,
                                        file);
      });
    } else if (args.name == "GetPrivateProfileSectionW") {
      CheckBufferCall(call, check, [&](LPWSTR buffer, DWORD size) {
        return GetPrivateProfileSectionW(Pointer(args.section), buffer, size, file);
      });
    } else if (args.name == "GetPrivateProfileSectionNamesW") {
      CheckBufferCall(call, check,
                      [&](LPWSTR buffer, DWORD size) { return GetPrivateProfileSectionNamesW(buffer, size, file); });
    } else if (args.name == "GetPrivateProfileIntW") {
      SetLastError(0);
      // GetPrivateProfileIntW returns a UINT, and the cast back to INT lets a negative recorded
      // value compare equal.
      auto ret = static_cast<INT>(GetPrivateProfileIntW(Pointer(args.section), Pointer(args.key), args.number, file));
      DWORD error = GetLastError();
      check.Number("ret", ret);
      check.LastError(error);
    } else if (args.name == "WritePrivateProfileStringW") {
      checkWrite([&] {
        return WritePrivateProfileStringW(Pointer(args.section), Pointer(args.key), Pointer(args.value), file);
      });
    } else if (args.name == "WritePrivateProfileSectionW") {
      checkWrite([&] { return WritePrivateProfileSectionW(Pointer(args.section), Pointer(args.entries), file); });
    } else if (args.name == "WritePrivateProfileStructW") {
      checkWrite([&] {
        return WritePrivateProfileStructW(Pointer(args.section), Pointer(args.key), args.Data(), args.size, file);
      });
    } else if (args.name == "GetPrivateProfileStructW") {
      // The buffer holds args.size zero bytes, and its hex is checked only when ret is nonzero.
      std::string data(args.size, '\0');
      SetLastError(0);
      BOOL ret = GetPrivateProfileStructW(Pointer(args.section), Pointer(args.key), data.data(), args.size, file);
      DWORD error = GetLastError();
      check.Number("ret", ret);
      if (ret) check.Text("hex", unicode::FromUtf8(HexOf(data)));
      check.LastError(error);
    } else if (args.name == "Flush") {
      // A write with section, key and value all null asks the API to flush its cache.
      checkWrite([&] { return WritePrivateProfileStringW(nullptr, nullptr, nullptr, file); });
    } else if (args.name == "Dump") {
      check.File(FileBytes(host));
    } else {
      differences.results.push_back("unknown call " + args.name);
    }
  }
  // The final check always compares existence, and the bytes too when the file exists.
  CallChecker("final", testCase["final"], differences).File(FileBytes(host));
  return differences;
}

std::optional<Differences> ReplayCaseThroughEngine(const json& testCase) {
  // A backslash in the file name means the file lies in a folder of its own, and finding that is
  // left to the platform, so the case is not run.
  if (testCase["file"].get<std::string>().find('\\') != std::string::npos) return std::nullopt;
  Differences differences;
  std::optional<std::string> bytes;
  if (testCase["initial"]["exists"].get<bool>()) bytes = BytesOfHex(testCase["initial"]["hex"].get<std::string>());
  // A missing file parses from an empty string, so a read on no file answers as it would on an
  // empty one. Each call re-parses the current bytes, so a write reaches later reads only through
  // its serialized form.
  auto parsed = [&bytes] { return inifile::ReadIniFile(bytes.value_or(std::string()), fsutil::SystemAnsiCodePage()); };

  int index = 0;
  for (const json& call : testCase["calls"]) {
    CallArguments args(call);
    CallChecker check("call " + std::to_string(index++) + " " + args.name, call["result"], differences);
    // A write with a section applies the engine's edit; the file is rewritten when it changed and
    // created, empty, when it was missing. Writes without a section are refused before any edit.
    auto checkWrite = [&](const std::function<bool(inifile::IniDocument&)>& edit) {
      inifile::IniFile file = parsed();
      // Refused before any edit, with ret FALSE and bytes unchanged, even though the file was
      // parsed.
      if (!args.section) {
        check.Number("ret", FALSE);
        return;
      }
      // The file is rewritten only when the edit reports a change.
      if (edit(file.document)) {
        bytes = inifile::WriteIniFile(file, fsutil::SystemAnsiCodePage());
      } else if (!bytes) {
        bytes = std::string();
      }
      check.Number("ret", TRUE);
    };

    if (args.name == "GetPrivateProfileStringW") {
      CheckBufferCall(call, check, [&](LPWSTR buffer, DWORD size) {
        return standin::profile::ReadString(parsed().document, Pointer(args.section), Pointer(args.key),
                                            Pointer(args.fallback), buffer, size);
      });
    } else if (args.name == "GetPrivateProfileSectionW") {
      CheckBufferCall(call, check, [&](LPWSTR buffer, DWORD size) {
        // Dereferences args.section, so each recorded section read must carry a section name.
        return standin::profile::ListSection(parsed().document, *args.section, buffer, size, true);
      });
    } else if (args.name == "GetPrivateProfileSectionNamesW") {
      CheckBufferCall(call, check, [&](LPWSTR buffer, DWORD size) {
        return standin::profile::ListSectionNames(parsed().document, buffer, size);
      });
    } else if (args.name == "GetPrivateProfileIntW") {
      check.Number("ret", static_cast<INT>(standin::profile::ReadInteger(parsed().document, Pointer(args.section),
                                                                         Pointer(args.key), args.number)));
    } else if (args.name == "WritePrivateProfileStringW") {
      checkWrite([&](inifile::IniDocument& document) {
        return standin::profile::WriteString(document, Pointer(args.section), Pointer(args.key), Pointer(args.value));
      });
    } else if (args.name == "WritePrivateProfileSectionW") {
      checkWrite([&](inifile::IniDocument& document) {
        return standin::profile::WriteSection(document, Pointer(args.section), Pointer(args.entries));
      });
    } else if (args.name == "WritePrivateProfileStructW") {
      checkWrite([&](inifile::IniDocument& document) {
        return standin::profile::WriteStruct(document, Pointer(args.section), Pointer(args.key), args.Data(),
                                             args.size);
      });
    } else if (args.name == "GetPrivateProfileStructW") {
      std::string data(args.size, '\0');
      // Only StructRead::Read counts as success, and every other outcome is reported as ret 0. The
      // section and key are dereferenced, so both must be recorded.
      bool read = standin::profile::ReadStruct(parsed().document, *args.section, *args.key, data.data(), args.size) ==
                  standin::profile::StructRead::Read;
      check.Number("ret", read);
      if (read) check.Text("hex", unicode::FromUtf8(HexOf(data)));
    } else if (args.name == "Dump") {
      // Dump compares the current byte string; no last error exists on this path.
      check.File(bytes);
    } else {
      differences.results.push_back("no engine call for " + args.name);
    }
  }
  CallChecker("final", testCase["final"], differences).File(bytes);
  return differences;
}

// Reads one JSON case per non-blank line of profile.jsonl in ORACLE_DIR. A missing variable fails
// the test and returns no cases, and so does a missing file, because the unopened stream yields no
// lines.
std::vector<json> RecordedCases() {
  std::vector<json> cases;
  const char* oracle = std::getenv("ORACLE_DIR");
  EXPECT_NE(oracle, nullptr) << "ORACLE_DIR is not set";
  if (oracle == nullptr) return cases;
  std::ifstream in(fs::path(oracle) / "profile.jsonl");
  EXPECT_TRUE(in) << "no profile.jsonl in " << oracle;
  std::size_t decided = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    // json::parse throws on a malformed line, which ends the load.
    json testCase = json::parse(line);
    if (auto decision = Decisions().find(testCase["id"].get<std::string>()); decision != Decisions().end()) {
      decision->second(testCase);
      ++decided;
    }
    cases.push_back(std::move(testCase));
  }
  // Decisions applied must equal decisions defined, so the test fails if a decided id is no longer
  // recorded or is recorded twice.
  EXPECT_EQ(decided, Decisions().size()) << "a decided case is no longer recorded";
  return cases;
}

}  // namespace profile_testing
