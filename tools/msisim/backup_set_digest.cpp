// The rollback's and the commit's lines: the backup set, what was put back, and whether the set
// was deleted (docs/log-format.md, "PlmWriteIniRollback and PlmWriteIniCommit").
#include <string>

#include "action_digest.h"

namespace msisim {

namespace {

using K = LineKind;

}  // namespace

void ActionDigest::BackupSet(const ClassifiedLine& line) {
  BackupSetRecord& set = record_.backupSet;
  const auto& v = line.values;
  switch (line.kind) {
    case K::kSetPath:
      set.set = std::string(v[0]);
      if (record_.runName.empty()) record_.runName = RunNameIn(v[0]);
      break;
    case K::kSetNotRunName:
    case K::kSetUnopenable:
    case K::kSetLink:
    case K::kSetChangeable:
    case K::kOtherAccount:
      set.refused = true;
      break;
    case K::kNoSetToRollBack:
    case K::kNoSetToDelete:
      set.none = true;
      break;
    case K::kRollingBack:
      set.rolledBack = true;
      break;
    case K::kRestored:
      set.restored.emplace_back(v[0]);
      break;
    case K::kRemovedCreated:
      set.removed.emplace_back(v[0]);
      break;
    case K::kRestoreFailed:
    case K::kRemoveFailed:
    case K::kNotRollingBack:
    case K::kEntryDuplicate:
      set.notRestored.emplace_back(v[0]);
      break;
    case K::kRefusedLink:
      // The rollback refuses a target that is a link; the commit, a link in the set.
      if (record_.kind == ActionKind::kRollback && !set.deleted) set.notRestored.emplace_back(v[0]);
      break;
    case K::kKeepingSet:
    case K::kSetDeleteFailed:
      set.kept = true;
      break;
    case K::kSetDeleted:
      set.deleted = true;
      break;
    case K::kRollbackComplete:
    case K::kCommitComplete:
      set.complete = true;
      record_.complete = true;
      break;
    default:
      break;
  }
}

}  // namespace msisim
