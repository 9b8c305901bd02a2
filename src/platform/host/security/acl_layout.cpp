/*
 * Converts between Windows' binary SID and ACL layouts and the byte vectors and Ace records used
 * elsewhere. MakeSid builds SIDs and SidText prints them. ReadAcl parses a list and accepts only
 * the entry types of the requested kind; AclBytes writes a list back out, and NewLocalAcl copies
 * those bytes into a LocalAlloc block that the caller frees. Every multi-byte field goes through
 * memcpy, so no field needs to be aligned.
 */
#include "security/acl_layout.h"

#include <algorithm>
#include <cstring>

#include "text/hex.h"

namespace standin {

namespace {

constexpr BYTE kSidRevision = 1;
constexpr std::size_t kMaxSubAuthorities = 15;
constexpr BYTE kAclRevision = 2;
constexpr std::size_t kAclHeaderSize = 8;
// Here the header includes the mask, so an entry's SID always starts 8 bytes in.
constexpr std::size_t kAceHeaderSize = 8;  // type, flags, size, mask

template <typename T>
T Load(const BYTE* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void Store(BYTE* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// For example, five sub-authorities take 8 + 20 = 28 bytes.
std::size_t SidLength(std::size_t subAuthorities) { return 8 + 4 * subAuthorities; }

}  // namespace

SidBytes MakeSid(std::uint64_t authority, std::initializer_list<DWORD> subAuthorities) {
  SidBytes sid(SidLength(subAuthorities.size()));
  sid[0] = kSidRevision;
  sid[1] = static_cast<BYTE>(subAuthorities.size());
  // The six authority bytes are stored most significant first, so authority 5 becomes 0,0,0,0,0,5.
  for (int i = 0; i < 6; ++i) sid[2 + i] = static_cast<BYTE>(authority >> (8 * (5 - i)));
  std::size_t offset = 8;
  for (DWORD part : subAuthorities) {
    Store(sid.data() + offset, part);
    offset += 4;
  }
  return sid;
}

std::optional<SidBytes> ReadSid(const void* sid) {
  if (sid == nullptr) return std::nullopt;
  const auto* bytes = static_cast<const BYTE*>(sid);
  // The length comes from the count byte alone, at most 15 sub-authorities, which is 68 bytes.
  if (bytes[0] != kSidRevision || bytes[1] > kMaxSubAuthorities) return std::nullopt;
  return SidBytes(bytes, bytes + SidLength(bytes[1]));
}

std::wstring SidText(const SidBytes& sid) {
  std::uint64_t authority = 0;
  for (int i = 0; i < 6; ++i) authority = (authority << 8) | sid[2 + i];
  std::wstring text = L"S-1-";
  // An authority above 32 bits is printed in hex; otherwise it is printed in decimal, as in
  // S-1-5-....
  if (authority >> 32 != 0) {
    text += L"0x";
    text::AppendHex(text, authority, text::HexDigitsOf(authority), text::HexCase::Upper);
  } else {
    text += std::to_wstring(authority);
  }
  for (std::size_t i = 0; i < sid[1]; ++i) text += L"-" + std::to_wstring(Load<DWORD>(sid.data() + 8 + 4 * i));
  return text;
}

void Canonicalize(std::vector<Ace>& entries) {
  auto rank = [](const Ace& entry) {
    // The ranks are explicit deny 0, explicit allow 1, inherited deny 2 and inherited allow 3; the
    // stable sort keeps the order of entries within a rank.
    return ((entry.flags & kInheritedAce) != 0 ? 2 : 0) + (entry.type == kAccessDeniedAce ? 0 : 1);
  };
  std::stable_sort(entries.begin(), entries.end(), [&](const Ace& a, const Ace& b) { return rank(a) < rank(b); });
}

std::optional<std::vector<Ace>> ReadAcl(const void* acl, std::size_t available, AclKind kind) {
  if (acl == nullptr || available < kAclHeaderSize) return std::nullopt;
  const auto* bytes = static_cast<const BYTE*>(acl);
  std::size_t size = Load<WORD>(bytes + 2);
  std::size_t count = Load<WORD>(bytes + 4);
  if (bytes[0] != kAclRevision || size < kAclHeaderSize || size > available) return std::nullopt;

  std::vector<Ace> entries;
  std::size_t offset = kAclHeaderSize;
  for (std::size_t i = 0; i < count; ++i) {
    // Before the SID count is read, at least 16 bytes (header plus an empty SID) must remain.
    if (size - offset < kAceHeaderSize + SidLength(0)) return std::nullopt;
    const BYTE* at = bytes + offset;
    std::size_t aceSize = Load<WORD>(at + 2);
    std::size_t sidSize = SidLength(at[kAceHeaderSize + 1]);
    // The declared size must lie inside the list and cover the whole SID, so it is at least 16 and
    // the offset always advances.
    bool fits = aceSize <= size - offset && kAceHeaderSize + sidSize <= aceSize;
    // An entry of any type outside the requested kind rejects the whole list.
    bool known = kind == AclKind::kLabels ? at[0] == SYSTEM_MANDATORY_LABEL_ACE_TYPE
                                          : at[0] == kAccessAllowedAce || at[0] == kAccessDeniedAce;
    if (!fits || !known) return std::nullopt;
    std::optional<SidBytes> sid = ReadSid(at + kAceHeaderSize);
    if (!sid) return std::nullopt;
    entries.push_back({at[0], at[1], Load<ACCESS_MASK>(at + 4), std::move(*sid)});
    offset += aceSize;
  }
  return entries;
}

std::vector<BYTE> AclBytes(const std::vector<Ace>& entries) {
  // This is a placeholder header; it is filled in at the end, once the size is known.
  std::vector<BYTE> bytes(kAclHeaderSize);
  for (const Ace& entry : entries) {
    std::size_t at = bytes.size();
    bytes.resize(at + kAceHeaderSize);
    bytes[at] = entry.type;
    bytes[at + 1] = entry.flags;
    // Entries get no padding: a SID with two sub-authorities gives 8 + 16 = 24 bytes.
    Store(bytes.data() + at + 2, static_cast<WORD>(kAceHeaderSize + entry.sid.size()));
    Store(bytes.data() + at + 4, entry.mask);
    bytes.insert(bytes.end(), entry.sid.begin(), entry.sid.end());
  }
  bytes[0] = kAclRevision;
  // Size and count are stored as 16-bit words; SetEntriesInAclW checks the size against 0xFFFF
  // before it builds the list.
  Store(bytes.data() + 2, static_cast<WORD>(bytes.size()));
  Store(bytes.data() + 4, static_cast<WORD>(entries.size()));
  return bytes;
}

PACL NewLocalAcl(const std::vector<Ace>& entries) {
  std::vector<BYTE> bytes = AclBytes(entries);
  // A failed allocation returns null, which SetEntriesInAclW reports as ERROR_NOT_ENOUGH_MEMORY.
  void* block = LocalAlloc(LMEM_FIXED, bytes.size());
  if (block != nullptr) std::memcpy(block, bytes.data(), bytes.size());
  return static_cast<PACL>(block);
}

}  // namespace standin
