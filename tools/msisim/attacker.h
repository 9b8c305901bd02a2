// The other account of a scenario: its steps run at their moments as that account, and what they
// did, what was refused, what the attacker read and the harm to the victims go to the report.
#pragma once

#include <string>
#include <vector>

#include "machine_files.h"
#include "scenario.h"
#include "simulation.h"

namespace msisim {

class Attacker {
 public:
  // Watches the actions' file calls for the steps' triggers from now until destroyed.
  explicit Attacker(const Accounts& accounts);
  ~Attacker();
  Attacker(const Attacker&) = delete;
  Attacker& operator=(const Attacker&) = delete;

  void AtStart();
  void Before(const std::string& action);
  void After(const std::string& action);

  // Lets go of held files and tells what happened: the steps (and those that never ran), every
  // access refused, what the attacker read, and each victim's harm as the machine's files before
  // and after the run show it.
  void Finish(const MachineFiles& before, const MachineFiles& after, AttackResult& result);

 private:
  void RunWhere(AttackerStep::When when, const std::string& action, const std::wstring& path);
  void Run(const AttackerStep& step, const std::string& moment, const std::wstring& triggered);
  DWORD Do(const AttackerStep& step, const std::wstring& path);

  const Accounts& accounts_;
  std::vector<bool> done_;
  std::vector<std::string> lines_;
  // What the attacker read, by path, as bytes.
  std::vector<std::pair<std::wstring, std::string>> read_;
  // The files the attacker holds open, by path: a later read goes through the handle, so a file
  // deleted meanwhile is still read.
  std::vector<std::pair<std::wstring, HANDLE>> held_;
  bool acting_ = false;
};

}  // namespace msisim
