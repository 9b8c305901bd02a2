// The host folder that holds a simulated machine.
#pragma once

#include <filesystem>

namespace msisim {

// A fresh folder, removed on the way out unless the user named one.
class MachineRoot {
 public:
  // Throws ScenarioError when a named folder is not empty.
  explicit MachineRoot(const std::filesystem::path& given = {});
  ~MachineRoot();
  MachineRoot(const MachineRoot&) = delete;
  MachineRoot& operator=(const MachineRoot&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  bool Kept() const { return keep_; }

 private:
  bool keep_;
  std::filesystem::path path_;
};

}  // namespace msisim
