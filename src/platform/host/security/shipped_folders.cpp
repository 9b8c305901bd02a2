#include "security/shipped_folders.h"

#include <system_error>

#include "files/path_map.h"
#include "kernel/machine.h"
#include "security/dacl_store.h"
#include "security/well_known_sids.h"

namespace fs = std::filesystem;

namespace standin {

namespace {

constexpr ACCESS_MASK kFull = FILE_ALL_ACCESS;
constexpr ACCESS_MASK kModify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
constexpr ACCESS_MASK kReadAndExecute = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
constexpr BYTE kEverywhere = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
constexpr BYTE kBelowOnly = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | kInheritOnlyAce;

SidBytes Group(WELL_KNOWN_SID_TYPE type) { return *WellKnownSid(type); }

Ace Allow(WELL_KNOWN_SID_TYPE trustee, ACCESS_MASK mask, BYTE flags) {
  return {kAccessAllowedAce, flags, mask, Group(trustee)};
}

// A folder with its owner and either its own protected list or what its folder passes on.
void Place(const std::wstring& path, const SidBytes& owner, const std::optional<std::vector<Ace>>& own) {
  fs::path host = MapToHost(path);
  std::error_code error;
  fs::create_directories(host, error);
  static_cast<void>(StoreOwner(host, owner));  // a host without extended attributes keeps no owners
  std::vector<Ace> dacl;
  if (own) {
    dacl = *own;
  } else {
    ObjectSecurity parent;
    if (LoadSecurity(host.parent_path(), parent) == ERROR_SUCCESS) dacl = InheritedFrom(parent.dacl, true, owner);
  }
  static_cast<void>(StoreProtection(host, own.has_value()));  // as above
  static_cast<void>(StoreDacl(host, dacl));                   // as above
}

}  // namespace

void InstallShippedFolders() {
  const SidBytes system = Group(WinLocalSystemSid);
  const Ace systemFull = Allow(WinLocalSystemSid, kFull, kEverywhere);
  const Ace administratorsFull = Allow(WinBuiltinAdministratorsSid, kFull, kEverywhere);
  const Ace usersRead = Allow(WinBuiltinUsersSid, kReadAndExecute, kEverywhere);
  const Ace creatorOwnerFull = Allow(WinCreatorOwnerSid, kFull, kBelowOnly);

  // The volume root: every signed-in user may create folders in it and changes what they create.
  Place(L"C:\\", system,
        std::vector<Ace>{administratorsFull, systemFull, usersRead, Allow(WinAuthenticatedUserSid, kModify, kBelowOnly),
                         Allow(WinAuthenticatedUserSid, FILE_ADD_SUBDIRECTORY | SYNCHRONIZE, 0)});
  Place(L"C:\\Windows", system, std::vector<Ace>{systemFull, administratorsFull, usersRead, creatorOwnerFull});
  // Users may create files and folders here, and not list or open what others created.
  Place(L"C:\\Windows\\Temp", system,
        std::vector<Ace>{creatorOwnerFull, systemFull, administratorsFull,
                         Allow(WinBuiltinUsersSid, SYNCHRONIZE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE,
                               CONTAINER_INHERIT_ACE)});
  Place(L"C:\\Windows\\SystemTemp", system, std::vector<Ace>{systemFull, administratorsFull});
  Place(L"C:\\ProgramData", system,
        std::vector<Ace>{
            systemFull, administratorsFull, creatorOwnerFull, usersRead,
            Allow(WinBuiltinUsersSid, FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES,
                  CONTAINER_INHERIT_ACE)});
  Place(L"C:\\Program Files", system, std::vector<Ace>{systemFull, administratorsFull, usersRead, creatorOwnerFull});
  Place(L"C:\\Users", system, std::vector<Ace>{systemFull, administratorsFull, usersRead});

  for (const Token& token : TheMachine().tokens) {
    // An administrator's unelevated half shares the elevated half's profile.
    if (token.profileFolder.empty() || token.elevationType == TokenElevationTypeLimited) continue;
    Place(token.profileFolder, token.user,
          std::vector<Ace>{systemFull, administratorsFull, {kAccessAllowedAce, kEverywhere, kFull, token.user}});
    for (const wchar_t* below : {L"\\AppData", L"\\AppData\\Local", L"\\AppData\\Local\\Temp", L"\\AppData\\Roaming"}) {
      Place(token.profileFolder + below, token.user, std::nullopt);
    }
  }
}

}  // namespace standin
