// The profile functions against Windows' answers: each case runs on a machine whose working
// folder is C:\peer\, with the temporary folder C:\Temp\ and the Windows folder C:\Windows\.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "peer_cases.h"
#include "platform/host/control.h"
#include "platform/win32.h"
#include "test_machine.h"
#include "text/unicode.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Case files hold UTF-8, while the W calls take wide text.
std::wstring Wide(const json& text) { return unicode::FromUtf8(text.get<std::string>()); }
// An absent argument becomes a null pointer for the W calls.
LPCWSTR Pointer(const std::optional<std::wstring>& text) { return text ? text->c_str() : nullptr; }

using testing_support::BytesOfHex;
using testing_support::HexOf;

class PeerProfile : public testing_support::MachineTest {
 protected:
  void FreshMachine() {
    standin::MachineSetup setup;
    setup.currentFolder = L"C:\\peer\\";
    setup.tempFolder = L"C:\\Temp\\";
    ResetMachine(setup);
    fs::remove_all(root_ / "c");
    for (const wchar_t* folder : {L"C:\\peer", L"C:\\Temp", L"C:\\Windows"}) fs::create_directories(Host(folder));
  }

  // The order is fixed: fresh machine, initial bytes, calls in order sharing the held handles,
  // handles closed, then the file's final state compared.
  std::vector<std::string> Replay(const json& peerCase) {
    FreshMachine();
    std::wstring file = Wide(peerCase["file"]);
    if (peerCase["initial"]["exists"].get<bool>()) WriteBytes(file, BytesOfHex(peerCase["initial"]["hex"]));
    std::vector<std::string> differences;
    std::vector<HANDLE> held;
    int index = 0;
    for (const json& call : peerCase["calls"]) {
      std::string label = "call " + std::to_string(index++) + " " + call["call"].get<std::string>();
      for (const std::string& difference : Call(call, peerCase, file, held))
        differences.push_back(label + " " + difference);
    }
    // The case file may have left handles open, and they are closed before the final existence and
    // bytes are read.
    for (HANDLE handle : held) CloseHandle(handle);
    const json& final = peerCase["final"];
    if (!final.is_null()) {
      bool exists = Exists(file);
      if (exists != final["exists"].get<bool>()) {
        differences.push_back(std::string("final file ") + (exists ? "exists" : "is missing"));
      } else if (exists && HexOf(ReadBytes(file)) != final["hex"].get<std::string>()) {
        differences.push_back("final bytes: Windows " + final["hex"].get<std::string>() + ", stand-in " +
                              HexOf(ReadBytes(file)));
      }
    }
    return differences;
  }

 private:
  // Three recorded steps act on the file itself (hold it open, close the latest hold, replace or
  // delete it); every other name is a profile call.
  std::vector<std::string> Call(const json& call, const json& peerCase, const std::wstring& file,
                                std::vector<HANDLE>& held) {
    std::string name = call["call"].get<std::string>();
    if (name == "CreateFileW") {
      // The handle is pushed even when opening fails, so a later CloseHandle step pops that entry
      // too.
      held.push_back(CreateFileW(file.c_str(), call["access"].get<DWORD>(), call["share"].get<DWORD>(), nullptr,
                                 call["disposition"].get<DWORD>(), FILE_ATTRIBUTE_NORMAL, nullptr));
      if (held.back() == INVALID_HANDLE_VALUE)
        return {"could not hold the file (" + std::to_string(GetLastError()) + ")"};
      return {};
    }
    if (name == "CloseHandle") {
      // Holds close in reverse order of opening; a CloseHandle step with nothing held does
      // nothing.
      if (!held.empty()) CloseHandle(held.back());
      if (!held.empty()) held.pop_back();
      return {};
    }
    if (name == "ReplaceFile") {
      std::wstring target = call.contains("path") ? Wide(call["path"]) : file;
      // A null hex deletes the target, and any other hex writes those bytes. The target is "path"
      // when given, else the case's file.
      if (call["hex"].is_null()) {
        fs::remove(Host(target));
      } else {
        WriteBytes(target, BytesOfHex(call["hex"]));
      }
      return {};
    }

    // A call's own file_arg overrides the case's; a null one passes a null file name.
    const json& fileArg = call.contains("file_arg") ? call["file_arg"] : peerCase["file_arg"];
    std::optional<std::wstring> fileName;
    if (!fileArg.is_null()) fileName = Wide(fileArg);
    peer_testing::ProfileCall args(call);
    LPWSTR into = args.Into();

    // The last error is seeded (0 by default), so a call that leaves it untouched is seen to do
    // so.
    SetLastError(call.value("lasterror_before", DWORD{0}));
    long long ret = 0;
    if (name == "GetPrivateProfileStringW") {
      ret = GetPrivateProfileStringW(Pointer(args.section), Pointer(args.key), Pointer(args.fallback), into, args.size,
                                     Pointer(fileName));
    } else if (name == "GetPrivateProfileSectionW") {
      ret = GetPrivateProfileSectionW(Pointer(args.section), into, args.size, Pointer(fileName));
    } else if (name == "GetPrivateProfileSectionNamesW") {
      ret = GetPrivateProfileSectionNamesW(into, args.size, Pointer(fileName));
    } else if (name == "GetPrivateProfileIntW") {
      ret = GetPrivateProfileIntW(Pointer(args.section), Pointer(args.key), args.number, Pointer(fileName));
    } else if (name == "WritePrivateProfileStringW") {
      ret =
          WritePrivateProfileStringW(Pointer(args.section), Pointer(args.key), Pointer(args.value), Pointer(fileName));
    } else if (name == "WritePrivateProfileSectionW") {
      ret = WritePrivateProfileSectionW(Pointer(args.section), args.entries.c_str(), Pointer(fileName));
    } else if (name == "WritePrivateProfileStructW") {
      ret = WritePrivateProfileStructW(Pointer(args.section), Pointer(args.key),
                                       args.data ? args.data->data() : nullptr, args.size, Pointer(fileName));
    } else if (name == "GetPrivateProfileStructW") {
      ret = GetPrivateProfileStructW(Pointer(args.section), Pointer(args.key), args.structBytes.data(), args.size,
                                     Pointer(fileName));
    } else {
      // A name with no match is reported as a difference instead of passing silently.
      return {"unknown call"};
    }
    // The error is read right after the call, before anything else can change it.
    DWORD error = GetLastError();
    // A call with no recorded result adds nothing to the differences.
    if (!call.contains("result")) return {};
    return peer_testing::CompareResult(call["result"], ret, error, args);
  }
};

TEST_F(PeerProfile, EveryCaseAnswersAsWindows) {
  peer_testing::Tally tally("profile", {});
  // Every in-scope case of profile.jsonl runs here, including those the engine-only replay leaves
  // out.
  for (const json& peerCase : peer_testing::InScopeCases("profile.jsonl")) tally.Add(peerCase, Replay(peerCase));
  tally.Report();
}

}  // namespace
