// The backup set's manifest as bytes and back: the account the write action ran as, then one line
// per file it took, in the order taken. Nothing here reads or writes a file; the set writes the
// manifest (backup_set.cpp) and the rollback, the commit and the clean-up read it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fsutil/access_list.h"

namespace inideploy {

struct BackupEntry {
  std::wstring path;
  bool existed = false;
  // The copy of the file's bytes, inside the set's folder.
  std::wstring backupName;
  // The file's access list in its binary layout (empty when it had none), and whether it was
  // protected from what its folder passes on.
  fsutil::AccessList accessList;
};

struct Manifest {
  // The account the write action ran as; empty when the manifest names none.
  std::wstring account;
  std::vector<BackupEntry> entries;
};

// The name of the run's backup of the n-th file it took (from 1): "1.bak", "2.bak", ...
std::wstring BackupName(std::size_t number);
// Whether the name is one BackupName gives: the only backups a rollback reads.
bool IsBackupName(std::wstring_view name);

// UTF-16LE with a byte-order mark, so that a person can read it: "account", tab, the account, then
// per file its state ("existed" or "absent"), backup name, access list in hex, protection
// ("protected" or "inherits"; empty for a file that did not exist) and path, tab-separated, each
// line ended by CR LF. Windows paths hold no tab or line break (the set refuses one that does),
// and the path comes last.
std::string ManifestBytes(const Manifest& manifest);

struct ParsedManifest {
  Manifest manifest;
  // The lines that are not an entry in the form the run writes one (a manifest someone edited), in
  // their order.
  std::vector<std::wstring> unreadable;
};

// The manifest in the bytes, its byte-order mark optional. Only an entry in the form the run
// writes it counts: a state of the two words; for a file that existed a backup name of the run's,
// a whole access list and its protection, for one that did not none of them; a path without a
// control character. A line of an earlier version has no protection field: its list is put back
// as one that takes what its folder passes on. The account counts only on the first line.
ParsedManifest ParseManifest(std::string_view bytes);

}  // namespace inideploy
