// MsiFormatRecordW against Windows' answers, with and without a session.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "peer_cases.h"
#include "platform/host/control.h"
#include "platform/win32.h"
#include "test_machine.h"
#include "text/unicode.h"

namespace {

using nlohmann::json;

std::wstring Wide(const json& text) { return unicode::FromUtf8(text.get<std::string>()); }
std::string Quoted(const std::wstring& text) { return json(unicode::ToUtf8(text)).dump(); }

// Cases where the stand-in knowingly answers otherwise. In a session, braces nest as the reference
// installer of tests/data/oracle nests them; Windows pairs a group with the first closing brace
// after it, which only these unbalanced texts show.
const std::map<std::string, std::string> kKnown = {
    {"format.c:2200", "braces nest in a session: \"{abc{dmercuryef}\" for Windows' \"abc{dmercuryef\""},
    {"format.c:2211", "braces nest in a session: \"{abc{dmercuryef}}\" for Windows' \"abc{dmercuryef}\""},
};

// A record of "none" gives handle 0, which is passed to MsiFormatRecordW unchanged. Otherwise
// field 0 takes the format text, object fields {"int": n} are set as integers, strings as strings,
// and null fields stay unset.
MSIHANDLE RecordOf(const json& peerCase) {
  if (peerCase["record"].get<std::string>() == "none") return 0;
  MSIHANDLE record = MsiCreateRecord(peerCase["record_fields"].get<UINT>());
  if (!peerCase["text"].is_null()) MsiRecordSetStringW(record, 0, Wide(peerCase["text"]).c_str());
  for (const auto& [index, value] : peerCase["fields"].items()) {
    auto field = static_cast<UINT>(std::stoul(index));
    if (value.is_object()) {
      MsiRecordSetInteger(record, field, value["int"].get<int>());
    } else if (!value.is_null()) {
      MsiRecordSetStringW(record, field, Wide(value).c_str());
    }
  }
  return record;
}

// The fixture replays one format case on the test machine and collects how it differs from
// Windows.
class PeerFormat : public testing_support::MachineTest {
 protected:
  // Properties apply only when a session is opened. Environment variables are set before the call
  // and cleared afterwards, so no case sees another's. Record and session are closed before
  // comparing, since results are read from cells and size alone.
  std::vector<std::string> Replay(const json& peerCase) {
    std::optional<MSIHANDLE> session;
    if (peerCase["handle"].get<std::string>() == "session") {
      standin::SessionSetup setup;
      for (const auto& [name, value] : peerCase["props"].items()) setup.properties[Wide(name)] = Wide(value);
      session = standin::OpenSession(setup);
    }
    for (const auto& [name, value] : peerCase["env"].items()) standin::SetEnvironmentVariable(Wide(name), Wide(value));
    MSIHANDLE record = RecordOf(peerCase);

    // The buffer: 1 KB of cells, the call sees it from the start or from the second cell.
    std::vector<wchar_t> cells(1024, L'\0');
    if (!peerCase["prefill"].is_null()) {
      std::wstring prefill = Wide(peerCase["prefill"]);
      std::copy(prefill.begin(), prefill.end(), cells.begin());
    }
    std::string buffer = peerCase["buffer"].get<std::string>();
    // "offset+1" hands the call cells[1] onward, while "out" below still reads from cell 0, where
    // the prefill or a zero stays.
    LPWSTR into = buffer == "null" ? nullptr : buffer == "offset+1" ? cells.data() + 1 : cells.data();
    std::optional<DWORD> size;
    // A null buf_size passes no size pointer at all, rather than a size of zero.
    if (!peerCase["buf_size"].is_null()) size = peerCase["buf_size"].get<DWORD>();
    UINT rc = MsiFormatRecordW(session.value_or(0), record, into, size ? &*size : nullptr);

    if (record != 0) MsiCloseHandle(record);
    if (session) MsiCloseHandle(*session);
    for (const auto& [name, value] : peerCase["env"].items()) standin::SetEnvironmentVariable(Wide(name), std::nullopt);

    std::vector<std::string> differences;
    auto expect = [&](const char* field, const std::string& wanted, const std::string& got) {
      if (wanted != got) differences.push_back(std::string(field) + ": Windows " + wanted + ", stand-in " + got);
    };
    expect("rc", std::to_string(peerCase["rc"].get<UINT>()), std::to_string(rc));
    // Compares the length the call wrote back through the size pointer with Windows' recorded
    // length.
    if (peerCase.contains("len")) expect("len", std::to_string(peerCase["len"].get<DWORD>()), std::to_string(*size));
    if (peerCase.contains("out")) {
      expect("out", Quoted(Wide(peerCase["out"])), Quoted(std::wstring(cells.data())));
    }
    for (const auto& [field, value] : peerCase.items()) {
      // Keys like "at5" compare the text starting at cell 5 up to its NUL. A key such as "attr",
      // with no digit after "at", is not a position and is skipped.
      if (!field.starts_with("at") || field.size() < 3 || !std::isdigit(static_cast<unsigned char>(field[2]))) continue;
      std::size_t at = std::stoul(field.substr(2));
      // The suffix of the key is the cell index: "at12" reads from cells.data() + 12.
      expect(field.c_str(), Quoted(Wide(value)), Quoted(std::wstring(cells.data() + at)));
    }
    return differences;
  }
};

TEST_F(PeerFormat, EveryCaseAnswersAsWindows) {
  // Cases are split by handle into two tallies, and only the session tally carries the known
  // differences.
  peer_testing::Tally withSession("format in a session", kKnown);
  peer_testing::Tally withoutSession("format without a session", {});
  for (const json& peerCase : peer_testing::InScopeCases("format.jsonl")) {
    bool inSession = peerCase["handle"].get<std::string>() == "session";
    (inSession ? withSession : withoutSession).Add(peerCase, Replay(peerCase));
  }
  withSession.Report();
  withoutSession.Report();
}

// Brackets nest by recursion without a session; a text nested far deeper than any real one must
// neither exhaust the stack nor lose its text.
TEST_F(PeerFormat, WithoutASessionDeepNestingComesBackAsWritten) {
  // 20000 opening brackets, the digit, then 20000 closing ones: 40001 characters that must come
  // back unchanged.
  std::wstring text = std::wstring(20000, L'[') + L"1" + std::wstring(20000, L']');
  MSIHANDLE record = MsiCreateRecord(1);
  MsiRecordSetStringW(record, 0, text.c_str());
  MsiRecordSetStringW(record, 1, L"x");
  DWORD size = 0;
  // The first call, with no buffer, measures the result; the size it returns leaves out the
  // terminator.
  EXPECT_EQ(MsiFormatRecordW(0, record, nullptr, &size), static_cast<UINT>(ERROR_SUCCESS));
  std::wstring out(size + 1, L'\0');
  // The second call needs room for the terminator too, hence one more than the measured length.
  ++size;
  EXPECT_EQ(MsiFormatRecordW(0, record, out.data(), &size), static_cast<UINT>(ERROR_SUCCESS));
  // The string is cut to the length the call reports, dropping the spare terminator cell.
  out.resize(size);
  EXPECT_EQ(out, text);
  MsiCloseHandle(record);
}

}  // namespace
