/*
 * Reads a Windows Installer package through libmsi into the plain rows of Package, and pulls
 * single streams out of it: a Binary row's bytes, or a file from a cabinet embedded in the
 * package, unpacked with libgcab. Database wraps one read-only handle, and its ForEach runs a
 * query and hands each record to a callback, so that a missing table reads as no rows. ReadPackage
 * reads every table it needs in one pass. ReadBinary and ReadFileFromCabinet each reopen the file
 * by the path the Package kept, so a Package holds no open handle. GLib objects are held through
 * Owned, which drops their reference when it goes out of scope.
 */
#include "msi_package.h"

// clang-format off
// Before GLib, whose TRUE and FALSE macros would otherwise replace the Windows API's constants.
#include "scenario.h"
// clang-format on

#include <libgcab.h>
#include <libmsi.h>

#include <algorithm>
#include <array>
#include <memory>

#include "text/unicode.h"

namespace msisim {

namespace {

// A unique_ptr deleter that drops one GObject reference instead of deleting; unique_ptr skips it
// for a null pointer.
struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, Unref>;

// Takes a GError's message and frees it.
std::string Reason(GError*& error, const char* otherwise) {
  // `error` is cleared to null afterwards, so the same GError* can be handed to the next library
  // call; with no error the fallback text is returned.
  std::string reason = error != nullptr ? error->message : otherwise;
  g_clear_error(&error);
  return reason;
}

// A null cell comes back as null text and reads as an empty string; the UTF-8 copy the library
// returns is freed after conversion.
std::wstring String(LibmsiRecord* record, guint field) {
  gchar* text = libmsi_record_get_string(record, field);
  std::wstring value = text != nullptr ? unicode::FromUtf8(text) : std::wstring();
  g_free(text);
  return value;
}

// A null cell reads as 0, so a row with an empty Sequence sorts as sequence 0.
int Integer(LibmsiRecord* record, guint field) {
  return libmsi_record_is_null(record, field) ? 0 : libmsi_record_get_int(record, field);
}

// Reads 64 KiB at a time until the stream reports its end (0) or an error (negative); bytes read
// before an error are kept.
std::string ReadAll(GInputStream* stream) {
  std::string bytes;
  std::array<char, 65536> buffer{};
  for (gssize got = 0; (got = g_input_stream_read(stream, buffer.data(), buffer.size(), nullptr, nullptr)) > 0;) {
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return bytes;
}

// Owns one read-only database handle; a file libmsi cannot open makes the constructor throw
// ScenarioError, which carries libmsi's message when it gives one.
class Database {
 public:
  explicit Database(const std::filesystem::path& file) {
    GError* error = nullptr;
    database_.reset(libmsi_database_new(file.c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, &error));
    if (!database_) {
      throw ScenarioError(file.string() +
                          ": cannot be read as a package: " + Reason(error, "not a Windows Installer database"));
    }
  }

  // Calls `row` with each record the query answers; a table the package lacks answers nothing.
  // A "?" in the query takes `parameter`.
  template <typename Row>
  void ForEach(const char* sql, Row row, const std::wstring* parameter = nullptr) {
    GError* error = nullptr;
    Owned<LibmsiQuery> query(libmsi_query_new(database_.get(), sql, &error));
    // A query that cannot be prepared, such as one naming a table the package lacks, yields no
    // rows and no error.
    if (!query) {
      g_clear_error(&error);
      return;
    }
    // Stays null when the query has no "?", and is passed to execute as null.
    Owned<LibmsiRecord> arguments;
    if (parameter != nullptr) {
      arguments.reset(libmsi_record_new(1));
      libmsi_record_set_string(arguments.get(), 1, unicode::ToUtf8(*parameter).c_str());
    }
    // A failed execute also yields no rows; the fetch loop stops at the first null record, whether
    // the rows ran out or the fetch failed.
    if (libmsi_query_execute(query.get(), arguments.get(), &error)) {
      while (Owned<LibmsiRecord> record{libmsi_query_fetch(query.get(), &error)}) row(record.get());
      libmsi_query_close(query.get(), nullptr);
    }
    // The fetch past the last row reports "no more items".
    g_clear_error(&error);
  }

  // The bytes of the Data column of the row whose Name is `name`.
  std::optional<std::string> Stream(const char* sql, const std::wstring& name) {
    // Only column 1 is read, so the query must select the Data column alone; with several matching
    // rows the last that has a stream wins, and no match leaves nullopt.
    std::optional<std::string> bytes;
    ForEach(
        sql,
        [&bytes](LibmsiRecord* record) {
          Owned<GInputStream> stream(libmsi_record_get_stream(record, 1));
          if (stream) bytes = ReadAll(stream.get());
        },
        &name);
    return bytes;
  }

 private:
  Owned<LibmsiDatabase> database_;
};

// The query's columns must be Action, Condition, Sequence in that order; the stable sort keeps
// rows of equal sequence in the order the table returned them.
std::vector<SequenceRow> ReadSequence(Database& database, const char* sql) {
  std::vector<SequenceRow> rows;
  database.ForEach(sql, [&rows](LibmsiRecord* r) { rows.push_back({String(r, 1), String(r, 2), Integer(r, 3)}); });
  std::stable_sort(rows.begin(), rows.end(),
                   [](const SequenceRow& a, const SequenceRow& b) { return a.sequence < b.sequence; });
  return rows;
}

std::wstring SingleColumn(LibmsiRecord* record) { return String(record, 1); }

}  // namespace

// Tables are counted before anything else, so an empty database returns before any table query;
// each later query names its columns so that String and Integer read them by their 1-based place
// in the SELECT.
Package ReadPackage(const std::filesystem::path& file) {
  Database database(file);
  Package package;
  package.path = file;
  // The names the library lists itself (_SummaryInformation, _ForceCodepage) are no tables of the package.
  database.ForEach("SELECT `Name` FROM `_Tables`", [&package](LibmsiRecord* r) {
    if (!SingleColumn(r).starts_with(L'_')) ++package.tables;
  });
  // Nothing more to read, and the library would complain of every missing table on standard error.
  if (package.tables == 0) return package;
  database.ForEach("SELECT `Action`, `Type`, `Source`, `Target` FROM `CustomAction`", [&](LibmsiRecord* r) {
    package.customActions.push_back({String(r, 1), Integer(r, 2), String(r, 3), String(r, 4)});
  });
  package.executeSequence =
      ReadSequence(database, "SELECT `Action`, `Condition`, `Sequence` FROM `InstallExecuteSequence`");
  package.uiSequence = ReadSequence(database, "SELECT `Action`, `Condition`, `Sequence` FROM `InstallUISequence`");
  // A Property key read twice keeps the value read last.
  database.ForEach("SELECT `Property`, `Value` FROM `Property`",
                   [&](LibmsiRecord* r) { package.properties[String(r, 1)] = String(r, 2); });
  database.ForEach("SELECT `Directory`, `Directory_Parent`, `DefaultDir` FROM `Directory`", [&](LibmsiRecord* r) {
    package.directories.push_back({String(r, 1), String(r, 2), String(r, 3)});
  });
  database.ForEach("SELECT `Component`, `Directory_` FROM `Component`", [&](LibmsiRecord* r) {
    package.components.push_back({String(r, 1), String(r, 2)});
  });
  database.ForEach("SELECT `Feature` FROM `Feature`",
                   [&](LibmsiRecord* r) { package.features.push_back(SingleColumn(r)); });
  database.ForEach("SELECT `Feature_`, `Component_` FROM `FeatureComponents`", [&](LibmsiRecord* r) {
    package.featureComponents.push_back({String(r, 1), String(r, 2)});
  });
  database.ForEach("SELECT `Directory_` FROM `CreateFolder`",
                   [&](LibmsiRecord* r) { package.createFolders.push_back(SingleColumn(r)); });
  database.ForEach("SELECT `Property` FROM `AppSearch`",
                   [&](LibmsiRecord* r) { package.appSearchProperties.push_back(SingleColumn(r)); });
  database.ForEach("SELECT `Name` FROM `Binary`",
                   [&](LibmsiRecord* r) { package.binaries.push_back(SingleColumn(r)); });
  database.ForEach("SELECT `File`, `Component_`, `FileName`, `Sequence` FROM `File`", [&](LibmsiRecord* r) {
    package.files.push_back({String(r, 1), String(r, 2), String(r, 3), Integer(r, 4)});
  });
  database.ForEach(
      "SELECT `FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode` FROM `RemoveFile`",
      [&](LibmsiRecord* r) {
        package.removeFiles.push_back({String(r, 1), String(r, 2), String(r, 3), String(r, 4), Integer(r, 5)});
      });
  // Media rows are sorted by LastSequence so that ReadFileFromCabinet can take the first medium
  // whose LastSequence reaches a file's Sequence: with media at 100 and 250, a file of sequence
  // 150 is on the second.
  database.ForEach("SELECT `LastSequence`, `Cabinet` FROM `Media`", [&](LibmsiRecord* r) {
    package.media.push_back({Integer(r, 1), String(r, 2)});
  });
  std::sort(package.media.begin(), package.media.end(),
            [](const MediaRow& a, const MediaRow& b) { return a.lastSequence < b.lastSequence; });
  return package;
}

// Keeps what follows the first '|': "PROG~1.INI|program.ini" gives "program.ini", a name without a
// bar comes back whole, and "ABC|" gives an empty name.
std::wstring LongFileName(std::wstring_view fileName) {
  std::size_t bar = fileName.find(L'|');
  return std::wstring(bar == std::wstring_view::npos ? fileName : fileName.substr(bar + 1));
}

// Reopens the package from its path, so a file that has become unreadable throws ScenarioError;
// nullopt when no Binary row has that Name or its Data holds no stream.
std::optional<std::string> ReadBinary(const Package& package, std::wstring_view name) {
  Database database(package.path);
  return database.Stream("SELECT `Data` FROM `Binary` WHERE `Name` = ?", std::wstring(name));
}

// Finds the file's medium by its Sequence, then the embedded cabinet stream, then the file inside
// the cabinet; each step that fails returns its reason in `failure` with no bytes.
CabinetRead ReadFileFromCabinet(const Package& package, const FileRow& file) {
  auto medium = std::find_if(package.media.begin(), package.media.end(),
                             [&file](const MediaRow& m) { return file.sequence <= m.lastSequence; });
  // A sequence above every LastSequence, or a package without Media rows, ends here.
  if (medium == package.media.end()) return {{}, "no Media row holds its sequence number"};
  // Only a "#name" cabinet is a stream of the package; an empty Cabinet column or a plain name is
  // reported instead of read.
  if (!medium->cabinet.starts_with(L'#')) {
    return {{},
            "it is in " + (medium->cabinet.empty() ? std::string("no cabinet")
                                                   : "the external cabinet " + unicode::ToUtf8(medium->cabinet))};
  }
  Database database(package.path);
  // The stream is looked up by the cabinet's name without its '#'.
  std::optional<std::string> cabinetBytes =
      database.Stream("SELECT `Data` FROM `_Streams` WHERE `Name` = ?", medium->cabinet.substr(1));
  if (!cabinetBytes) return {{}, "the package has no stream " + unicode::ToUtf8(medium->cabinet.substr(1))};

  GError* error = nullptr;
  // With a null free function the memory stream reads cabinetBytes in place, so cabinetBytes must
  // outlive `input` and `cabinet`, which it does within this function.
  Owned<GInputStream> input(
      g_memory_input_stream_new_from_data(cabinetBytes->data(), static_cast<gssize>(cabinetBytes->size()), nullptr));
  Owned<GCabCabinet> cabinet(gcab_cabinet_new());
  // Without a folder to extract to, the files are decompressed into memory.
  if (!gcab_cabinet_load(cabinet.get(), input.get(), nullptr, &error) ||
      !gcab_cabinet_extract(cabinet.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &error)) {
    return {{}, "its cabinet cannot be read: " + Reason(error, "no reason given")};
  }
  // Files inside the cabinet are looked up by the File table's key, not by the file's long name.
  std::string key = unicode::ToUtf8(file.file);
  GPtrArray* folders = gcab_cabinet_get_folders(cabinet.get());
  // Every folder is searched; a match without extracted bytes is passed over, and the first folder
  // that yields bytes decides.
  for (guint i = 0; i < folders->len; ++i) {
    GCabFile* found =
        gcab_folder_get_file_by_name(static_cast<GCabFolder*>(g_ptr_array_index(folders, i)), key.c_str());
    GBytes* bytes = found != nullptr ? gcab_file_get_bytes(found) : nullptr;
    if (bytes == nullptr) continue;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // The bytes are copied out before the cabinet and its data are released on return.
    return {std::string(data, size), {}};
  }
  return {{}, "its cabinet holds no file " + key};
}

}  // namespace msisim
