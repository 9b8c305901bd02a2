/*
 * Builds a session from a SessionSetup: the constructor copies the non-empty properties into a
 * table that writes then change, and turns the listed run modes into a bitset. Feature, component,
 * folder and file queries search the setup's lists by exact name. A deferred session narrows both
 * property reads and run-mode answers.
 */
#include "msi/session.h"

#include <algorithm>

namespace standin {

namespace {
// Linear scan with exact, case-sensitive comparison; returns a copy of the first match's value.
template <typename Map>
auto Lookup(const Map& map, std::wstring_view name) -> std::optional<typename Map::mapped_type> {
  for (const auto& [key, value] : map) {
    if (key == name) return value;
  }
  return std::nullopt;
}
}  // namespace

Session::Session(SessionSetup setup) : setup_(std::move(setup)) {
  for (const auto& [name, value] : setup_.properties) {
    // Empty values are skipped, as WriteProperty removes on empty, so the table never holds an
    // empty value.
    if (!value.empty()) properties_.emplace(name, value);
  }
  SetRunModes(setup_.runModes);
}

std::optional<std::wstring> Session::ReadProperty(std::wstring_view name) const {
  const std::wstring* value = PropertyInPlace(name);
  return value != nullptr ? std::optional<std::wstring>(*value) : std::nullopt;
}

const std::wstring* Session::PropertyInPlace(std::wstring_view name) const {
  // Every other name reads as absent in a deferred session, even when the table has it.
  if (setup_.deferred && name != L"CustomActionData" && name != L"ProductCode" && name != L"UserSID") {
    return nullptr;
  }
  auto it = properties_.find(name);
  return it == properties_.end() ? nullptr : &it->second;
}

void Session::WriteProperty(const std::wstring& name, const std::wstring& value) {
  if (value.empty()) {
    properties_.erase(name);
  } else {
    properties_[name] = value;
  }
}

bool Session::RunMode(MSIRUNMODE mode) const {
  auto index = static_cast<unsigned>(mode);
  // Modes past bit 31 are false; SetRunModes drops them too.
  if (index >= runModes_.size()) return false;
  if (setup_.deferred) {
    // A deferred action is told only whether it is scheduled, rolling back or committing.
    if (mode == MSIRUNMODE_SCHEDULED) return true;
    if (mode != MSIRUNMODE_ROLLBACK && mode != MSIRUNMODE_COMMIT) return false;
  } else if (mode == MSIRUNMODE_SCHEDULED) {
    return false;
  }
  // For example, a deferred session whose setup lists ROLLBACK answers true for ROLLBACK but false
  // for any mode other than ROLLBACK, COMMIT and SCHEDULED.
  return runModes_.test(index);
}

void Session::SetRunModes(const std::vector<MSIRUNMODE>& modes) {
  runModes_.reset();
  for (MSIRUNMODE mode : modes) {
    if (static_cast<unsigned>(mode) < runModes_.size()) runModes_.set(static_cast<unsigned>(mode));
  }
}

std::optional<ItemState> Session::Feature(std::wstring_view name) const { return Lookup(setup_.features, name); }
std::optional<ItemState> Session::Component(std::wstring_view name) const { return Lookup(setup_.components, name); }
void Session::NoteUnknownItem(const ItemReference& item) const {
  // Each item is kept once, in the order it was first asked for.
  if (std::find(unknownItems_.begin(), unknownItems_.end(), item) == unknownItems_.end()) unknownItems_.push_back(item);
}
std::optional<std::wstring> Session::ComponentFolder(std::wstring_view name) const {
  return Lookup(setup_.componentFolders, name);
}
std::optional<std::wstring> Session::FilePath(std::wstring_view name) const { return Lookup(setup_.filePaths, name); }

}  // namespace standin
