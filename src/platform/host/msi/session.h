// An installer session of the stand-in: its property table, run modes and the feature,
// component and file tables that conditions and formatted text can refer to.
#pragma once

#include <bitset>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control.h"

namespace standin {

class Session {
 public:
  explicit Session(SessionSetup setup);

  bool Deferred() const { return setup_.deferred; }
  const std::filesystem::path& Package() const { return setup_.package; }

  // What an action can read: the whole table in an immediate session; in a deferred one only
  // CustomActionData, ProductCode and UserSID. Names are case-sensitive.
  std::optional<std::wstring> ReadProperty(std::wstring_view name) const;
  // The same in place, null for none: CustomActionData may hold a whole description.
  const std::wstring* PropertyInPlace(std::wstring_view name) const;
  // An empty value removes the property.
  void WriteProperty(const std::wstring& name, const std::wstring& value);
  const std::map<std::wstring, std::wstring, std::less<>>& Table() const { return properties_; }

  bool RunMode(MSIRUNMODE mode) const;
  void SetRunModes(const std::vector<MSIRUNMODE>& modes);

  std::optional<ItemState> Feature(std::wstring_view name) const;
  std::optional<ItemState> Component(std::wstring_view name) const;
  // A condition asked for an item the session does not have. Const: asking is no change of the
  // session, only a record tools read afterwards.
  void NoteUnknownItem(const ItemReference& item) const;
  const std::vector<ItemReference>& UnknownItems() const { return unknownItems_; }
  std::optional<std::wstring> ComponentFolder(std::wstring_view name) const;
  std::optional<std::wstring> FilePath(std::wstring_view name) const;

  // The lines of the informational messages actions sent to the installer's log, in order; a
  // message may hold several lines, separated by "\r\n".
  void AddMessage(std::wstring_view text) {
    for (std::size_t end = text.find(L"\r\n"); end != std::wstring_view::npos; end = text.find(L"\r\n")) {
      messages_.emplace_back(text.substr(0, end));
      text.remove_prefix(end + 2);
    }
    messages_.emplace_back(text);
  }
  const std::vector<std::wstring>& Messages() const { return messages_; }

 private:
  SessionSetup setup_;
  std::map<std::wstring, std::wstring, std::less<>> properties_;
  std::bitset<32> runModes_;
  std::vector<std::wstring> messages_;
  mutable std::vector<ItemReference> unknownItems_;
};

}  // namespace standin
