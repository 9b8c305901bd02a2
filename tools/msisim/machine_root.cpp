/*
 * Picks the folder a simulated machine is built in: a named folder that is checked to be empty and
 * then kept, or a randomly named temporary one that is only named here and removed by the
 * destructor.
 */
#include "machine_root.h"

#include <random>
#include <string>

#include "scenario.h"

namespace fs = std::filesystem;

namespace msisim {

MachineRoot::MachineRoot(const fs::path& given) : keep_(!given.empty()) {
  if (keep_) {
    path_ = fs::absolute(given);
    if (fs::exists(path_) && !fs::is_empty(path_)) {
      throw ScenarioError("--root " + given.string() + ": the folder must be empty or not exist yet");
    }
    return;
  }
  std::random_device random;
  path_ = fs::temp_directory_path() / ("msisim-" + std::to_string(random()) + std::to_string(random()));
}

MachineRoot::~MachineRoot() {
  if (keep_) return;
  std::error_code error;
  // The owner gets full rights on the top folder before removal; both calls report failure through
  // `error` and never throw from the destructor.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path_, error);
}

}  // namespace msisim
