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

// The rows of a query of two or three columns, the second an integer, with the value of its one
// parameter ("?") when it has one; none when the view cannot be read. Each fetch is a round trip to
// the installer's process: the queries ask only for the rows the check looks at, never a whole
// table of a product's hundreds.
std::vector<Row> Rows(MSIHANDLE database, const wchar_t* query, const std::wstring* parameter = nullptr) {
  std::vector<Row> rows;
  Handle view;
  Handle parameters(parameter != nullptr ? MsiCreateRecord(1) : 0);
  if (parameter != nullptr &&
      (parameters.get() == 0 || MsiRecordSetStringW(parameters.get(), 1, parameter->c_str()) != ERROR_SUCCESS)) {
    return rows;
  }
  if (MsiDatabaseOpenViewW(database, query, view.out()) != ERROR_SUCCESS ||
      MsiViewExecute(view.get(), parameters.get()) != ERROR_SUCCESS) {
    return rows;
  }
  for (;;) {
    Handle record;
    if (MsiViewFetch(view.get(), record.out()) != ERROR_SUCCESS) break;
    rows.push_back({Field(record.get(), 1), MsiRecordGetInteger(record.get(), 2), Field(record.get(), 3)});
  }
  return rows;
}

std::optional<int> SequenceOf(MSIHANDLE database, const std::wstring& action) {
  std::vector<Row> rows =
      Rows(database, L"SELECT `Action`, `Sequence` FROM `InstallExecuteSequence` WHERE `Action` = ?", &action);
  if (rows.empty()) return std::nullopt;
  return rows.front().second;
}

}  // namespace

void CheckPackageWiring(runtime::CustomActionSession& session) {
  Handle database(MsiGetActiveDatabase(session.InstallHandle()));
  if (database.get() == 0) return;
  std::vector<Row> actions =
      Rows(database.get(),
           L"SELECT `Action`, `Type`, `Target` FROM `CustomAction` WHERE `Target` = 'PlmPrepareWriteIni' OR "
           L"`Target` = 'PlmWriteIni' OR `Target` = 'PlmWriteIniRollback' OR `Target` = 'PlmWriteIniCommit'");

  std::optional<int> preparedAt;
  std::vector<const Row*> writers;
  for (const Row& action : actions) {
    const std::wstring& entry = action.third;
    if (entry == L"PlmPrepareWriteIni" && !preparedAt) preparedAt = SequenceOf(database.get(), action.first);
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
    std::optional<int> at = SequenceOf(database.get(), writer->first);
    if (at && preparedAt && *at < *preparedAt) {
      session.LogLine(
          L" !=> The writer %s is sequenced at %s, before this action at %s: sequence it after "
          L"InstallFiles, or it gets nothing to write",
          writer->first, std::to_wstring(*at), std::to_wstring(*preparedAt));
    }
  }
}

}  // namespace inideploy
