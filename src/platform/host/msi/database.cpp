// The database calls of msi.dll on the running package. The stand-in reads the package a session
// was opened with (SessionSetup::package) through the msitools library, whose SQL is the
// installer's; a session without one, or a deferred one, has no database, as outside an
// installation.
// clang-format off
// Before GLib, whose TRUE and FALSE macros would otherwise replace the Windows API's constants.
#include "msi/handles.h"
// clang-format on

#include <libmsi.h>

#include "kernel/machine.h"
#include "msi/buffer.h"
#include "text/unicode.h"

namespace standin {

// Owns one reference to the libmsi database and drops it on destruction; copying is deleted so
// that reference is released once.
struct Database {
  explicit Database(LibmsiDatabase* opened) : database(opened) {}
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database() { g_object_unref(database); }
  LibmsiDatabase* database;
};

// Owns one reference to the libmsi query, released on destruction, and holds its Database through
// a shared_ptr.
struct View {
  View(std::shared_ptr<Database> of, LibmsiQuery* opened) : database(std::move(of)), query(opened) {}
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  ~View() { g_object_unref(query); }
  std::shared_ptr<Database> database;  // a view keeps its database open, as the installer's do
  LibmsiQuery* query;
  // Filled by MsiDatabaseOpenViewW and read by MsiViewFetch to decide how each field is read.
  std::string columnTypes;  // one letter a column: 'i' or 'I' for an integer column
};

}  // namespace standin

namespace {

using standin::InstallerObjectAs;

// The column types of a query, "s72\ti2\t..." in libmsi's column information, as their letters.
std::string ColumnTypes(LibmsiQuery* query) {
  // Errors are cleared and ignored; without column information the result is empty and
  // MsiViewFetch reads every field as a string.
  GError* error = nullptr;
  LibmsiRecord* info = libmsi_query_get_column_info(query, LIBMSI_COL_INFO_TYPES, &error);
  g_clear_error(&error);
  std::string letters;
  if (info == nullptr) return letters;
  for (guint field = 1; field <= libmsi_record_get_field_count(info); ++field) {
    gchar* type = libmsi_record_get_string(info, field);
    // A missing or empty type counts as 's', a string column.
    letters += type != nullptr && type[0] != '\0' ? type[0] : 's';
    g_free(type);
  }
  g_object_unref(info);
  return letters;
}

}  // namespace

extern "C" MSIHANDLE MsiGetActiveDatabase(MSIHANDLE hInstall) {
  standin::InjectedFault("MsiGetActiveDatabase");
  auto session = InstallerObjectAs<standin::Session>(hInstall);
  // A failure gives handle 0, not an error code.
  if (!session || session->Deferred() || session->Package().empty()) return 0;
  GError* error = nullptr;
  // Opened read-only, with no output path.
  LibmsiDatabase* database = libmsi_database_new(session->Package().c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, &error);
  g_clear_error(&error);
  if (database == nullptr) return 0;
  return standin::AddInstallerObject(std::make_shared<standin::Database>(database));
}

extern "C" UINT MsiDatabaseOpenViewW(MSIHANDLE hDatabase, LPCWSTR szQuery, MSIHANDLE* phView) {
  standin::InjectedFault("MsiDatabaseOpenViewW");
  auto database = InstallerObjectAs<standin::Database>(hDatabase);
  if (!database) return ERROR_INVALID_HANDLE;
  if (szQuery == nullptr || phView == nullptr) return ERROR_INVALID_PARAMETER;
  GError* error = nullptr;
  LibmsiQuery* query = libmsi_query_new(database->database, unicode::ToUtf8(szQuery).c_str(), &error);
  g_clear_error(&error);
  // Any failure to build the query, whatever libmsi's error, is reported as
  // ERROR_BAD_QUERY_SYNTAX.
  if (query == nullptr) return ERROR_BAD_QUERY_SYNTAX;
  // The view shares the Database, so closing the database handle does not free it while the view
  // is open.
  auto view = std::make_shared<standin::View>(database, query);
  view->columnTypes = ColumnTypes(query);
  *phView = standin::AddInstallerObject(view);
  return ERROR_SUCCESS;
}

extern "C" UINT MsiViewExecute(MSIHANDLE hView, MSIHANDLE hRecord) {
  standin::InjectedFault("MsiViewExecute");
  auto view = InstallerObjectAs<standin::View>(hView);
  if (!view) return ERROR_INVALID_HANDLE;
  LibmsiRecord* parameters = nullptr;
  // Handle 0 means the query takes no parameters.
  if (hRecord != 0) {
    auto record = InstallerObjectAs<standin::Record>(hRecord);
    if (!record) return ERROR_INVALID_HANDLE;
    // Fields 1 to FieldCount are copied; field 0 is not passed.
    parameters = libmsi_record_new(record->FieldCount());
    for (unsigned field = 1; field <= record->FieldCount(); ++field) {
      const standin::RecordField& value = record->fields[field];
      if (value.kind == standin::RecordField::Kind::Integer) {
        libmsi_record_set_int(parameters, field, std::stoi(value.text));
      } else if (value.kind == standin::RecordField::Kind::String) {
        libmsi_record_set_string(parameters, field, unicode::ToUtf8(value.text).c_str());
      }
    }
  }
  GError* error = nullptr;
  bool executed = libmsi_query_execute(view->query, parameters, &error) != 0;
  g_clear_error(&error);
  // The parameter record is dropped once execution has finished, whether or not it succeeded.
  if (parameters != nullptr) g_object_unref(parameters);
  return executed ? ERROR_SUCCESS : ERROR_FUNCTION_FAILED;
}

extern "C" UINT MsiViewFetch(MSIHANDLE hView, MSIHANDLE* phRecord) {
  standin::InjectedFault("MsiViewFetch");
  auto view = InstallerObjectAs<standin::View>(hView);
  if (!view) return ERROR_INVALID_HANDLE;
  if (phRecord == nullptr) return ERROR_INVALID_PARAMETER;
  GError* error = nullptr;
  LibmsiRecord* row = libmsi_query_fetch(view->query, &error);
  g_clear_error(&error);
  // A null row, from an error or from the end of the rows, gives ERROR_NO_MORE_ITEMS.
  if (row == nullptr) return ERROR_NO_MORE_ITEMS;
  auto record = std::make_shared<standin::Record>(libmsi_record_get_field_count(row));
  for (unsigned field = 1; field <= record->FieldCount(); ++field) {
    // Null fields stay as the new record created them.
    if (libmsi_record_is_null(row, field)) continue;
    // OR-ing 0x20 turns 'I' into 'i', so both integer letters match; a field beyond the known
    // types reads as a string.
    bool integer = field <= view->columnTypes.size() && (view->columnTypes[field - 1] | 0x20) == 'i';
    if (integer) {
      // Integers are kept as their decimal text, which MsiRecordGetInteger parses back.
      record->fields[field] = {standin::RecordField::Kind::Integer, std::to_wstring(libmsi_record_get_int(row, field))};
    } else {
      gchar* text = libmsi_record_get_string(row, field);
      // A null string from libmsi becomes an empty text.
      record->fields[field] = {standin::RecordField::Kind::String, unicode::FromUtf8(text != nullptr ? text : "")};
      g_free(text);
    }
  }
  g_object_unref(row);
  *phRecord = standin::AddInstallerObject(record);
  return ERROR_SUCCESS;
}

extern "C" UINT MsiRecordGetStringW(MSIHANDLE hRecord, UINT iField, LPWSTR szValueBuf, DWORD* pcchValueBuf) {
  standin::InjectedFault("MsiRecordGetStringW");
  auto record = InstallerObjectAs<standin::Record>(hRecord);
  if (!record) return ERROR_INVALID_HANDLE;
  // A field past the end reads as null, an empty text.
  std::wstring_view text = iField <= record->FieldCount() ? std::wstring_view(record->fields[iField].text) : L"";
  return standin::CopyToCallerBuffer(text, szValueBuf, pcchValueBuf);
}

extern "C" int MsiRecordGetInteger(MSIHANDLE hRecord, UINT iField) {
  auto record = InstallerObjectAs<standin::Record>(hRecord);
  // A bad handle or a field past the end gives MSI_NULL_INTEGER, as does a null field.
  if (!record || iField > record->FieldCount()) return MSI_NULL_INTEGER;
  const standin::RecordField& field = record->fields[iField];
  if (field.kind == standin::RecordField::Kind::Null) return MSI_NULL_INTEGER;
  try {
    std::size_t used = 0;
    // The whole text must parse: "12ab" stops after 2 of 4 characters and gives MSI_NULL_INTEGER,
    // and an empty or out-of-range text throws and gives the same.
    int value = std::stoi(field.text, &used);
    return used == field.text.size() ? value : MSI_NULL_INTEGER;
  } catch (const std::exception&) {
    return MSI_NULL_INTEGER;
  }
}
