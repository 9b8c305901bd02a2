// The installer side of the control API.
#include "kernel/machine.h"
#include "msi/handles.h"

namespace standin {

MSIHANDLE OpenSession(const SessionSetup& setup) { return AddInstallerObject(std::make_shared<Session>(setup)); }

namespace {
// Turns failInstallerCalls off for the lookup and puts back its earlier value, so the control API
// reaches a session whatever that flag is set to.
std::shared_ptr<Session> SessionOf(MSIHANDLE handle) {
  bool failing = TheMachine().failInstallerCalls;
  TheMachine().failInstallerCalls = false;
  auto session = InstallerObjectAs<Session>(handle);
  TheMachine().failInstallerCalls = failing;
  return session;
}
}  // namespace

std::map<std::wstring, std::wstring> Properties(MSIHANDLE session) {
  auto held = SessionOf(session);
  if (!held) return {};
  // Copies the property table into a std::map, ordered by name.
  return {held->Table().begin(), held->Table().end()};
}

std::optional<std::wstring> Property(MSIHANDLE session, std::wstring_view name) {
  auto held = SessionOf(session);
  if (!held) return std::nullopt;
  auto it = held->Table().find(name);
  if (it == held->Table().end()) return std::nullopt;
  return it->second;
}

std::vector<std::wstring> InstallerLogMessages(MSIHANDLE session) {
  auto held = SessionOf(session);
  // An unknown handle gives an empty list, not an error.
  return held ? held->Messages() : std::vector<std::wstring>{};
}

std::vector<ItemReference> UnknownItemsAsked(MSIHANDLE session) {
  auto held = SessionOf(session);
  return held ? held->UnknownItems() : std::vector<ItemReference>{};
}

void SetRunModes(MSIHANDLE session, const std::vector<MSIRUNMODE>& modes) {
  // An unknown handle is ignored.
  if (auto held = SessionOf(session)) held->SetRunModes(modes);
}

void InstallProduct(const std::wstring& productCode, std::map<std::wstring, std::wstring> properties) {
  // Replaces any properties stored earlier under the same product code.
  InstalledProducts()[productCode] = std::move(properties);
}

void RemoveProduct(const std::wstring& productCode) { InstalledProducts().erase(productCode); }

// Sets the same flag that SessionOf clears for its own lookups.
void FailInstallerCalls(bool fail) { TheMachine().failInstallerCalls = fail; }

}  // namespace standin
