/*
 * Classifies a 32-bit install-type flag word. Two predicates accept a nonzero word only if all its
 * set bits fall within a fixed repair set. A formatter turns the set bits into readable names.
 * They share only the flag constants, and none of them keeps any state.
 */
#include "runtime/install_type.h"

#include <array>
#include <utility>

namespace runtime {

bool IsRepair(std::uint32_t installType) {
  constexpr std::uint32_t allowed = IT_REINSTALL | IT_REPAIRFIL | IT_REPAIRREG | IT_DEPLOYMENT;
  // For example, IT_REINSTALL | IT_REPAIRFIL is true here but false for IsRegistryRepair, because
  // IT_REPAIRFIL lies outside that set. A word of 0 is false for both.
  return installType != 0 && (installType & ~allowed) == 0;
}

bool IsRegistryRepair(std::uint32_t installType) {
  constexpr std::uint32_t allowed = IT_REINSTALL | IT_REPAIRREG | IT_DEPLOYMENT;
  return installType != 0 && (installType & ~allowed) == 0;
}

std::wstring InstallTypeNames(std::uint32_t installType) {
  // The table is in log order, not bit order. Each entry's text carries its own leading " | "
  // separator.
  static constexpr std::array<std::pair<std::uint32_t, const wchar_t*>, 12> kOrder{{
      {IT_NEWINSTALL, L" | IT_NEWINSTALL"},
      {IT_SECONDARY, L" | IT_SECONDARY"},
      {IT_REINSTALL, L" | IT_REINSTALL"},
      {IT_REPAIRFIL, L" | IT_REPAIRFIL"},
      {IT_REPAIRREG, L" | IT_REPAIRREG"},
      {IT_UNINSTALL, L" | IT_UNINSTALL"},
      {IT_DEPLOYMENT, L" | IT_DEPLOYMENT"},
      {IT_PATCH, L" | IT_PATCH"},
      {IT_PATCHREMOVE, L" | IT_PATCHREMOVE"},
      {IT_ADDREMOVE, L" | IT_ADDREMOVE"},
      {IT_NEWUSER, L" | IT_NEWUSER"},
      {IT_MAINTENANCE, L" | IT_MAINTENANCE"},
  }};
  std::wstring names;
  for (const auto& [flag, text] : kOrder) {
    if ((installType & flag) != 0) names += text;
  }
  // This strips the first separator. For example, 0x081 builds " | IT_NEWINSTALL | IT_REINSTALL"
  // and returns "IT_NEWINSTALL | IT_REINSTALL". A word with no known bits leaves names empty, so
  // the result is "".
  std::size_t first = names.find_first_not_of(L"| ");
  return first == std::wstring::npos ? std::wstring{} : names.substr(first);
}

}  // namespace runtime
