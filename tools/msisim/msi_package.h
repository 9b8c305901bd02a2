// A Windows Installer package as the simulator's package check and package runs see it: the rows
// of the tables they judge, read with the msitools library, and the bytes of a Binary row or of a
// file in the package's cabinet.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace msisim {

struct CustomActionRow {
  std::wstring action;
  int type = 0;
  std::wstring source;
  std::wstring target;
};

struct SequenceRow {
  std::wstring action;
  std::wstring condition;
  int sequence = 0;
};

struct DirectoryRow {
  std::wstring directory;
  std::wstring parent;
  std::wstring defaultDir;
};

struct ComponentRow {
  std::wstring component;
  std::wstring directory;
};

struct FileRow {
  std::wstring file;
  std::wstring component;
  std::wstring fileName;  // as the table holds it: "SHORT|long" or one name
  int sequence = 0;
};

struct RemoveFileRow {
  std::wstring fileKey;
  std::wstring component;
  std::wstring fileName;
  std::wstring dirProperty;
  int installMode = 0;
};

struct FeatureComponentRow {
  std::wstring feature;
  std::wstring component;
};

struct MediaRow {
  int lastSequence = 0;
  std::wstring cabinet;  // "#name" for a cabinet inside the package
};

struct Package {
  std::filesystem::path path;
  // How many tables the database has: none in the empty database msibuild makes when told to
  // change a file that is not there.
  std::size_t tables = 0;
  std::vector<CustomActionRow> customActions;
  // Both ordered by sequence number.
  std::vector<SequenceRow> executeSequence;
  std::vector<SequenceRow> uiSequence;
  std::map<std::wstring, std::wstring> properties;
  std::vector<DirectoryRow> directories;
  std::vector<ComponentRow> components;
  std::vector<std::wstring> features;
  std::vector<FeatureComponentRow> featureComponents;
  std::vector<std::wstring> createFolders;  // the Directory_ of each CreateFolder row
  std::vector<std::wstring> appSearchProperties;
  std::vector<std::wstring> binaries;
  std::vector<FileRow> files;
  std::vector<RemoveFileRow> removeFiles;
  std::vector<MediaRow> media;
};

// A table the package lacks reads as empty. Throws ScenarioError when the file is not a package.
Package ReadPackage(const std::filesystem::path& file);

// The long name of a Filename column's "SHORT|long".
std::wstring LongFileName(std::wstring_view fileName);

// The bytes of a Binary row.
std::optional<std::string> ReadBinary(const Package& package, std::wstring_view name);

// The bytes of a file of the File table from the cabinet inside the package; the reason when they
// cannot be had (an external cabinet, a cabinet the library cannot read).
struct CabinetRead {
  std::optional<std::string> bytes;
  std::string failure;
};
CabinetRead ReadFileFromCabinet(const Package& package, const FileRow& file);

}  // namespace msisim
