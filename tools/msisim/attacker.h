// The other account of a scenario: its steps run at their moments as that account, and what they
// did, what was refused, what the attacker read and the harm to the victims go to the report.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scenario.h"
#include "simulation.h"

namespace msisim {

class Attacker {
 public:
  // Takes the victims' state on the machine kept at `root` and watches the actions' file calls for
  // the steps' triggers from now until destroyed.
  Attacker(const Accounts& accounts, std::filesystem::path root);
  ~Attacker();
  Attacker(const Attacker&) = delete;
  Attacker& operator=(const Attacker&) = delete;

  void AtStart();
  void Before(const std::string& action);
  void After(const std::string& action);

  // Lets go of held files and tells what happened: the steps (and those that never ran), every
  // access refused, what the attacker read, and each victim's harm as its files and folders before
  // and after the run show it.
  void Finish(AttackResult& result);

 private:
  // A file, folder or link in a victim, as the harm judges it.
  struct Entry {
    enum class Kind { kFile, kFolder, kLink };
    Kind kind = Kind::kFile;
    std::string bytes;  // a file's content, a link's target
    std::wstring owner;
    std::wstring access;  // the access list (standin::AccessListOf)
  };
  // Every entry in the victims by Windows path, links not followed.
  using VictimState = std::map<std::wstring, Entry>;

  void RunWhere(AttackerStep::When when, const std::string& action, const std::wstring& path);
  void Run(const AttackerStep& step, const std::string& moment, const std::wstring& triggered);
  DWORD Do(const AttackerStep& step, const std::wstring& path);

  VictimState VictimsNow() const;
  static std::string ChangeOf(const Entry* then, const Entry* now);

  const Accounts& accounts_;
  std::filesystem::path root_;
  VictimState before_;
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
