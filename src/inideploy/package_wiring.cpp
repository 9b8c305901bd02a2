#include "inideploy/package_wiring.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace inideploy {

namespace {

// The in-script bit of a custom action's type; without it the installer runs the action at once.
constexpr int kInScript = 1024;

class Handle {
 public:
  explicit Handle(MSIHANDLE handle = 0) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { MsiCloseHandle(handle_); }
  MSIHANDLE get() const { return handle_; }
  MSIHANDLE* out() { return &handle_; }

 private:
  MSIHANDLE handle_;
};

std::wstring Field(MSIHANDLE record, UINT field) {
  DWORD length = 0;
  wchar_t none = L'\0';
  if (MsiRecordGetStringW(record, field, &none, &length) != ERROR_MORE_DATA && length == 0) return {};
  std::wstring text(length + 1, L'\0');
  ++length;
  if (MsiRecordGetStringW(record, field, text.data(), &length) != ERROR_SUCCESS) return {};
  text.resize(length);
  return text;
}

struct Row {
  std::wstring first;
  int second = 0;
  std::wstring third;
};

// The rows of a query of two or three columns, the second an integer; none when the view cannot be
// read.
std::vector<Row> Rows(MSIHANDLE database, const wchar_t* query) {
  std::vector<Row> rows;
  Handle view;
  if (MsiDatabaseOpenViewW(database, query, view.out()) != ERROR_SUCCESS ||
      MsiViewExecute(view.get(), 0) != ERROR_SUCCESS) {
    return rows;
  }
  for (;;) {
    Handle record;
    if (MsiViewFetch(view.get(), record.out()) != ERROR_SUCCESS) break;
    rows.push_back({Field(record.get(), 1), MsiRecordGetInteger(record.get(), 2), Field(record.get(), 3)});
  }
  return rows;
}

std::optional<int> SequenceOf(const std::vector<Row>& sequence, const std::wstring& action) {
  for (const Row& row : sequence) {
    if (row.first == action) return row.second;
  }
  return std::nullopt;
}

}  // namespace

void CheckPackageWiring(runtime::CustomActionSession& session) {
  Handle database(MsiGetActiveDatabase(session.InstallHandle()));
  if (database.get() == 0) return;
  std::vector<Row> actions = Rows(database.get(), L"SELECT `Action`, `Type`, `Target` FROM `CustomAction`");
  std::vector<Row> sequence = Rows(database.get(), L"SELECT `Action`, `Sequence` FROM `InstallExecuteSequence`");

  std::optional<int> preparedAt;
  std::vector<const Row*> writers;
  for (const Row& action : actions) {
    const std::wstring& entry = action.third;
    if (entry == L"PlmPrepareWriteIni" && !preparedAt) preparedAt = SequenceOf(sequence, action.first);
    if (entry == L"PlmWriteIni") writers.push_back(&action);
    if (entry == L"PlmWriteIni" && action.first != entry) {
      session.LogLine(
          L" !=> The writer's CustomAction row is named %s: name it PlmWriteIni, the property this action hands "
          L"it its data in, or it writes nothing",
          action.first);
    }
    bool scriptAction = entry == L"PlmWriteIniRollback" || entry == L"PlmWriteIniCommit";
    if (scriptAction && (action.second & kInScript) == 0) {
      bool rollback = entry == L"PlmWriteIniRollback";
      session.LogLine(
          L" !=> The CustomAction %s has type %s and runs at once, not from the %s script: make it "
          L"type %s (docs/packaging.md)",
          action.first, std::to_wstring(action.second), rollback ? L"rollback" : L"commit",
          rollback ? L"1281" : L"1537");
    }
  }
  for (const Row* writer : writers) {
    std::optional<int> at = SequenceOf(sequence, writer->first);
    if (at && preparedAt && *at < *preparedAt) {
      session.LogLine(
          L" !=> The writer %s is sequenced at %s, before this action at %s: sequence it after "
          L"InstallFiles, or it gets nothing to write",
          writer->first, std::to_wstring(*at), std::to_wstring(*preparedAt));
    }
  }
}

}  // namespace inideploy
