// Windows' answers replayed through the INI engine alone: the file's bytes in, every read and
// write made by the engine, the bytes a write leaves out. Cases about the platform (files held
// open or replaced by the test, files found elsewhere than the case's own) are the stand-in's.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fsutil/profile_file.h"
#include "inifile/ini_file.h"
#include "peer_cases.h"
#include "platform/host/profile/profile_reads.h"
#include "platform/host/profile/profile_writes.h"
#include "test_machine.h"

namespace {

using nlohmann::json;

const wchar_t* Pointer(const std::optional<std::wstring>& text) { return text ? text->c_str() : nullptr; }

// The folder the conformance test worked in, where "." names lead.
constexpr std::string_view kWorkingFolder = "C:\\peer\\";

bool NamesTheFile(const json& fileArg, const std::string& file) {
  if (fileArg.is_null()) return false;
  std::string name = fileArg.get<std::string>();
  if (name == file) return true;
  bool relative = name.starts_with(".\\") || name.starts_with("./");
  return relative && file == std::string(kWorkingFolder) + name.substr(2);
}

bool IsAboutTheFileItself(const json& peerCase) {
  std::string file = peerCase["file"].get<std::string>();
  return std::all_of(peerCase["calls"].begin(), peerCase["calls"].end(), [&](const json& call) {
    return call["call"].get<std::string>().find("Profile") != std::string::npos &&
           NamesTheFile(call.contains("file_arg") ? call["file_arg"] : peerCase["file_arg"], file);
  });
}

// One call made by the engine on the file's current bytes (none: a missing file). A write without a
// section, and a section read without a section or a buffer, are refused before the engine is
// asked; a write creates a missing file even when it changes nothing.
long long EngineCall(peer_testing::ProfileCall& call, std::optional<std::string>& bytes) {
  inifile::IniFile file = inifile::ReadIniFile(bytes.value_or(std::string()), fsutil::SystemAnsiCodePage());
  const inifile::IniDocument& document = file.document;
  const std::string& name = call.name;
  if (name == "GetPrivateProfileStringW") {
    return standin::profile::ReadString(document, Pointer(call.section), Pointer(call.key), Pointer(call.fallback),
                                        call.Into(), call.size);
  }
  if (name == "GetPrivateProfileSectionW") {
    if (!call.section || call.Into() == nullptr) return 0;
    return standin::profile::ListSection(document, *call.section, call.Into(), call.size, true);
  }
  if (name == "GetPrivateProfileSectionNamesW")
    return standin::profile::ListSectionNames(document, call.Into(), call.size);
  if (name == "GetPrivateProfileIntW") {
    return standin::profile::ReadInteger(document, Pointer(call.section), Pointer(call.key), call.number);
  }
  if (name == "GetPrivateProfileStructW") {
    if (!call.section || !call.key) return 0;
    return standin::profile::ReadStruct(document, *call.section, *call.key, call.structBytes.data(), call.size) ==
           standin::profile::StructRead::Read;
  }
  if (!call.section) return 0;
  bool changed = false;
  if (name == "WritePrivateProfileStringW") {
    changed =
        standin::profile::WriteString(file.document, Pointer(call.section), Pointer(call.key), Pointer(call.value));
  } else if (name == "WritePrivateProfileSectionW") {
    changed = standin::profile::WriteSection(file.document, Pointer(call.section), call.entries.c_str());
  } else {
    changed = standin::profile::WriteStruct(file.document, Pointer(call.section), Pointer(call.key),
                                            call.data ? call.data->data() : nullptr, call.size);
  }
  if (changed) {
    bytes = inifile::WriteIniFile(file, fsutil::SystemAnsiCodePage());
  } else if (!bytes) {
    bytes = std::string();
  }
  return 1;
}

std::vector<std::string> Replay(const json& peerCase) {
  std::optional<std::string> bytes;
  if (peerCase["initial"]["exists"].get<bool>()) bytes = testing_support::BytesOfHex(peerCase["initial"]["hex"]);
  std::vector<std::string> differences;
  int index = 0;
  for (const json& call : peerCase["calls"]) {
    peer_testing::ProfileCall args(call);
    long long ret = EngineCall(args, bytes);
    std::string label = "call " + std::to_string(index++) + " " + args.name + " ";
    if (!call.contains("result")) continue;
    for (const std::string& difference : peer_testing::CompareResult(call["result"], ret, std::nullopt, args))
      differences.push_back(label + difference);
  }
  const json& final = peerCase["final"];
  if (!final.is_null()) {
    if (bytes.has_value() != final["exists"].get<bool>()) {
      differences.push_back(std::string("final file ") + (bytes ? "exists" : "is missing"));
    } else if (bytes && testing_support::HexOf(*bytes) != final["hex"].get<std::string>()) {
      differences.push_back("final bytes: Windows " + final["hex"].get<std::string>() + ", engine " +
                            testing_support::HexOf(*bytes));
    }
  }
  return differences;
}

TEST(PeerProfileThroughEngine, EveryCaseAboutTheFileItselfAnswersAsWindows) {
  peer_testing::Tally tally("profile through the INI engine", {});
  for (const json& peerCase : peer_testing::InScopeCases("profile.jsonl")) {
    if (IsAboutTheFileItself(peerCase)) tally.Add(peerCase, Replay(peerCase));
  }
  tally.Report();
}

}  // namespace
