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
#include "platform/unicode.h"
#include "platform/win32.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::wstring Wide(const json& text) { return unicode::FromUtf8(text.get<std::string>()); }
std::string Quoted(std::wstring_view text) { return json(unicode::ToUtf8(text)).dump(); }

std::optional<std::wstring> OptionalWide(const json& call, const char* field) {
  if (!call.contains(field) || call[field].is_null()) return std::nullopt;
  return Wide(call[field]);
}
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
  std::vector<std::string> Call(const json& call, const json& peerCase, const std::wstring& file,
                                std::vector<HANDLE>& held) {
    std::string name = call["call"].get<std::string>();
    if (name == "CreateFileW") {
      held.push_back(CreateFileW(file.c_str(), call["access"].get<DWORD>(), call["share"].get<DWORD>(), nullptr,
                                 call["disposition"].get<DWORD>(), FILE_ATTRIBUTE_NORMAL, nullptr));
      if (held.back() == INVALID_HANDLE_VALUE)
        return {"could not hold the file (" + std::to_string(GetLastError()) + ")"};
      return {};
    }
    if (name == "CloseHandle") {
      if (!held.empty()) CloseHandle(held.back());
      if (!held.empty()) held.pop_back();
      return {};
    }
    if (name == "ReplaceFile") {
      std::wstring target = call.contains("path") ? Wide(call["path"]) : file;
      if (call["hex"].is_null()) {
        fs::remove(Host(target));
      } else {
        WriteBytes(target, BytesOfHex(call["hex"]));
      }
      return {};
    }

    const json& fileArg = call.contains("file_arg") ? call["file_arg"] : peerCase["file_arg"];
    std::optional<std::wstring> fileName;
    if (!fileArg.is_null()) fileName = Wide(fileArg);
    auto section = OptionalWide(call, "section");
    auto key = OptionalWide(call, "key");
    // Buffers: the asked size plus room to see cells written past it, filled as the test fills them.
    std::size_t size = call.contains("size") ? call["size"].get<std::size_t>() : 0;
    std::vector<wchar_t> buffer(size + 64, static_cast<wchar_t>(call.value("fill", 0)));
    if (auto prefill = OptionalWide(call, "prefill"))
      std::copy(prefill->c_str(), prefill->c_str() + prefill->size() + 1, buffer.begin());
    LPWSTR into = call.value("buffer", std::string("buffer")) == "null" ? nullptr : buffer.data();
    std::string structBytes(size + 64, '\0');

    SetLastError(call.value("lasterror_before", DWORD{0}));
    long long ret = 0;
    auto dwSize = static_cast<DWORD>(size);
    if (name == "GetPrivateProfileStringW") {
      ret = GetPrivateProfileStringW(Pointer(section), Pointer(key), Pointer(OptionalWide(call, "default")), into,
                                     dwSize, Pointer(fileName));
    } else if (name == "GetPrivateProfileSectionW") {
      ret = GetPrivateProfileSectionW(Pointer(section), into, dwSize, Pointer(fileName));
    } else if (name == "GetPrivateProfileSectionNamesW") {
      ret = GetPrivateProfileSectionNamesW(into, dwSize, Pointer(fileName));
    } else if (name == "GetPrivateProfileIntW") {
      ret = GetPrivateProfileIntW(Pointer(section), Pointer(key), call["default"].get<INT>(), Pointer(fileName));
    } else if (name == "WritePrivateProfileStringW") {
      ret = WritePrivateProfileStringW(Pointer(section), Pointer(key), Pointer(OptionalWide(call, "value")),
                                       Pointer(fileName));
    } else if (name == "WritePrivateProfileSectionW") {
      std::wstring entries;
      for (const json& entry : call["entries"]) entries += Wide(entry) + L'\0';
      entries += L'\0';
      ret = WritePrivateProfileSectionW(Pointer(section), entries.c_str(), Pointer(fileName));
    } else if (name == "WritePrivateProfileStructW") {
      std::optional<std::string> data;
      if (!call["data_hex"].is_null()) data = BytesOfHex(call["data_hex"]);
      ret = WritePrivateProfileStructW(Pointer(section), Pointer(key), data ? data->data() : nullptr,
                                       call["size"].get<UINT>(), Pointer(fileName));
    } else if (name == "GetPrivateProfileStructW") {
      ret = GetPrivateProfileStructW(Pointer(section), Pointer(key), structBytes.data(), call["size"].get<UINT>(),
                                     Pointer(fileName));
    } else {
      return {"unknown call"};
    }
    DWORD error = GetLastError();
    if (!call.contains("result")) return {};
    return Check(call["result"], ret, error, buffer, structBytes);
  }

  static std::vector<std::string> Check(const json& result, long long ret, DWORD error,
                                        const std::vector<wchar_t>& buffer, const std::string& structBytes) {
    std::vector<std::string> differences;
    auto expect = [&](const std::string& field, const std::string& wanted, const std::string& got) {
      if (wanted != got) differences.push_back(field + ": Windows " + wanted + ", stand-in " + got);
    };
    if (result.contains("ret")) expect("ret", std::to_string(result["ret"].get<long long>()), std::to_string(ret));
    if (result.contains("ret_nonzero"))
      expect("ret nonzero", result["ret_nonzero"].dump(), ret != 0 ? "true" : "false");
    if (result.contains("lasterror")) {
      json allowed = result["lasterror"].is_array() ? result["lasterror"] : json::array({result["lasterror"]});
      bool any = false;
      for (const json& one : allowed) any |= one.get<DWORD>() == error;
      if (!any) expect("last error", allowed.dump(), std::to_string(error));
    }
    if (result.contains("text")) expect("text", Quoted(Wide(result["text"])), Quoted(std::wstring(buffer.data())));
    if (result.contains("list")) {
      json list = json::array();
      for (const wchar_t* entry = buffer.data(); *entry != L'\0'; entry += std::wcslen(entry) + 1)
        list.push_back(unicode::ToUtf8(entry));
      expect("list", result["list"].dump(), list.dump());
    }
    if (result.contains("raw_prefix")) {
      std::wstring wanted = Wide(result["raw_prefix"]);
      expect("raw prefix", Quoted(wanted), Quoted(std::wstring_view(buffer.data(), wanted.size())));
    }
    if (result.contains("cells")) {
      for (const auto& [index, value] : result["cells"].items()) {
        wchar_t cell = buffer[std::stoul(index)];
        bool agrees = value.is_string() ? cell != 0 : cell == value.get<int>();
        if (!agrees) expect("cell " + index, value.dump(), std::to_string(static_cast<int>(cell)));
      }
    }
    if (result.contains("hex")) {
      std::string wanted = result["hex"];
      expect("bytes", wanted, HexOf(structBytes.substr(0, wanted.size() / 2)));
    }
    return differences;
  }
};

TEST_F(PeerProfile, EveryCaseAnswersAsWindows) {
  peer_testing::Tally tally("profile", {});
  for (const json& peerCase : peer_testing::InScopeCases("profile.jsonl")) tally.Add(peerCase, Replay(peerCase));
  tally.Report();
}

}  // namespace
