/*
 * Keeps every installer object in one process-wide map keyed by MSIHANDLE. Numbers come from a
 * counter that only grows, so a freed or cleared handle is never issued again. InstallerObjectAs
 * returns an object only when its variant holds the asked type, and returns null for every handle
 * while failInstallerCalls is set.
 */
#include "msi/handles.h"

#include "kernel/machine.h"

namespace standin {

namespace {
struct HandleTable {
  std::map<MSIHANDLE, InstallerObject> objects;
  MSIHANDLE next = 1;
};
HandleTable& Table() {
  static HandleTable table;
  return table;
}
}  // namespace

MSIHANDLE AddInstallerObject(InstallerObject object) {
  HandleTable& table = Table();
  // Post-increment from a start of 1, so the first object gets 1 and no object ever gets 0.
  MSIHANDLE handle = table.next++;
  table.objects.emplace(handle, std::move(object));
  return handle;
}

template <typename T>
std::shared_ptr<T> InstallerObjectAs(MSIHANDLE handle) {
  if (TheMachine().failInstallerCalls) return nullptr;
  auto& objects = Table().objects;
  auto it = objects.find(handle);
  if (it == objects.end()) return nullptr;
  auto* held = std::get_if<std::shared_ptr<T>>(&it->second);
  return held == nullptr ? nullptr : *held;
}
// The template is defined here, so only these five types can be looked up from other files.
template std::shared_ptr<Session> InstallerObjectAs<Session>(MSIHANDLE);
template std::shared_ptr<Record> InstallerObjectAs<Record>(MSIHANDLE);
template std::shared_ptr<ProductHandle> InstallerObjectAs<ProductHandle>(MSIHANDLE);
template std::shared_ptr<Database> InstallerObjectAs<Database>(MSIHANDLE);
template std::shared_ptr<View> InstallerObjectAs<View>(MSIHANDLE);

// erase counts what it removed, so an unknown or already closed handle gives false.
bool RemoveInstallerObject(MSIHANDLE handle) { return Table().objects.erase(handle) == 1; }

void ClearInstallerObjects() {
  // The counter is left as it is, so handles issued after a clear carry on from the last number.
  Table().objects.clear();
  InstalledProducts().clear();
}

std::map<std::wstring, std::map<std::wstring, std::wstring>>& InstalledProducts() {
  static std::map<std::wstring, std::map<std::wstring, std::wstring>> products;
  return products;
}

}  // namespace standin
