// The stand-in's security calls: SIDs, merging entries into access lists, and their effect on
// the host's permission bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "access_entries.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::AccessEntries;
using testing_support::AccessEntry;
using testing_support::EntriesOfAcl;

// Holds one well-known SID in a buffer large enough for any SID. A failed creation records a
// nonfatal failure and leaves the bytes zero.
struct Sid {
  explicit Sid(WELL_KNOWN_SID_TYPE type) {
    DWORD size = sizeof bytes;
    EXPECT_TRUE(CreateWellKnownSid(type, nullptr, bytes, &size));
  }
  BYTE bytes[SECURITY_MAX_SID_SIZE] = {};
};

// The request points into sid.bytes rather than holding a copy, so the Sid must outlive every use
// of the request. The trustee is always a SID-form group.
EXPLICIT_ACCESS_W Request(Sid& sid, ACCESS_MODE mode, DWORD mask, DWORD inheritance = 0) {
  EXPLICIT_ACCESS_W request{};
  request.grfAccessPermissions = mask;
  request.grfAccessMode = mode;
  request.grfInheritance = inheritance;
  request.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  request.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
  request.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid.bytes);
  return request;
}

// Applies the requests to the path's DACL and writes it back.
DWORD Change(const std::wstring& path, std::vector<EXPLICIT_ACCESS_W> requests) {
  // Reads the path's DACL, merges the requests into it, and writes the merged list back. The DACL
  // pointer lies inside descriptor, so both are valid until descriptor is freed.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD result = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                       nullptr, &descriptor);
  // When the list cannot be read, nothing has been allocated, and the read's error is returned as
  // is.
  if (result != ERROR_SUCCESS) return result;
  PACL merged = nullptr;
  // SetEntriesInAclW builds a new list in merged and leaves dacl as it was.
  result = SetEntriesInAclW(static_cast<ULONG>(requests.size()), requests.data(), dacl, &merged);
  // The copy exists because SetNamedSecurityInfoW takes a non-const name.
  std::wstring name = path;
  if (result == ERROR_SUCCESS) {
    result = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, merged,
                                   nullptr);
  }
  // Both lists are freed on every path past the read, whether the merge or the write succeeded or
  // not.
  LocalFree(merged);
  LocalFree(descriptor);
  return result;
}

class SecurityCallsTest : public testing_support::MachineTest {
 protected:
  // Reads the POSIX permission bits of the host file the Windows path maps to.
  fs::perms Permissions(const std::wstring& path) const { return fs::status(Host(path)).permissions(); }
};

TEST(SecurityIdentifiers, WellKnownGroupsHaveTheirWindowsForms) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  // A 4-byte buffer is too small. S-1-5-11 needs 12 bytes: 8 for revision, count and 6-byte
  // authority, plus 4 for its one subauthority. The call fails and reports the 12 needed.
  DWORD size = 4;
  EXPECT_FALSE(CreateWellKnownSid(WinAuthenticatedUserSid, nullptr, sid, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 12u);

  const std::pair<WELL_KNOWN_SID_TYPE, std::wstring> groups[] = {{WinWorldSid, L"S-1-1-0"},
                                                                 {WinAuthenticatedUserSid, L"S-1-5-11"},
                                                                 {WinBuiltinAdministratorsSid, L"S-1-5-32-544"},
                                                                 {WinBuiltinUsersSid, L"S-1-5-32-545"}};
  for (const auto& [type, text] : groups) EXPECT_EQ(testing_support::SidString(Sid(type).bytes), text);
}

TEST(SecurityIdentifiers, SetEntriesInAclMergesGrantsAndOrdersDenialsFirst) {
  Sid users(WinBuiltinUsersSid), everyone(WinWorldSid), authenticated(WinAuthenticatedUserSid);
  // The first list grants read to Users, Everyone and, with inheritance 3, Authenticated Users.
  std::vector<EXPLICIT_ACCESS_W> first{Request(users, GRANT_ACCESS, GENERIC_READ),
                                       Request(everyone, GRANT_ACCESS, GENERIC_READ),
                                       Request(authenticated, GRANT_ACCESS, GENERIC_READ, 3)};
  PACL acl = nullptr;
  ASSERT_EQ(SetEntriesInAclW(3, first.data(), nullptr, &acl), ERROR_SUCCESS);

  // The second list merges into the first. Users' write joins its read grant. Authenticated Users'
  // write with inheritance 0 stays a separate entry from its inheritance-3 read. Everyone's read
  // is revoked, and Everyone's write denial is placed before every grant.
  std::vector<EXPLICIT_ACCESS_W> second{
      Request(users, GRANT_ACCESS, GENERIC_WRITE), Request(authenticated, GRANT_ACCESS, GENERIC_WRITE, 0),
      Request(everyone, REVOKE_ACCESS, 0), Request(everyone, DENY_ACCESS, GENERIC_WRITE)};
  PACL merged = nullptr;
  ASSERT_EQ(SetEntriesInAclW(4, second.data(), acl, &merged), ERROR_SUCCESS);
  EXPECT_EQ(EntriesOfAcl(merged),
            (std::vector<AccessEntry>{{L"S-1-1-0", DENY_ACCESS, GENERIC_WRITE, 0},
                                      {L"S-1-5-32-545", GRANT_ACCESS, GENERIC_READ | GENERIC_WRITE, 0},
                                      {L"S-1-5-11", GRANT_ACCESS, GENERIC_READ, 3},
                                      {L"S-1-5-11", GRANT_ACCESS, GENERIC_WRITE, 0}}));
  // The list given is not changed.
  EXPECT_EQ(EntriesOfAcl(acl).size(), 3u);
  LocalFree(acl);
  LocalFree(merged);

  EXPLICIT_ACCESS_W byName = Request(users, GRANT_ACCESS, GENERIC_READ);
  byName.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  // The same request, naming its trustee by name instead of by SID, is refused without a list
  // being built.
  EXPECT_EQ(SetEntriesInAclW(1, &byName, nullptr, &merged), 1332u /* ERROR_NONE_MAPPED */);
}

// What IsValidAcl and GetAclInformation tell of a list's layout, as Windows' RtlValidAcl and
// RtlQueryInformationAcl do: each case changes one thing in a list of one entry (Authenticated
// Users, full access: an 8-byte header, a 20-byte entry) and leaves the memory behind it zero.
TEST(AccessListLayout, IsValidAclAndGetAclInformationReadTheLayoutAsWindowsDoes) {
  // One layout case: a change to the base list, whether IsValidAcl accepts the result, and the
  // size answer expected, if any.
  struct LayoutCase {
    const char* name;
    std::function<void(std::vector<BYTE>&)> change;
    bool valid;
    // The bytes in use and free that AclSizeInformation answers; nothing when it refuses the list.
    std::optional<std::pair<DWORD, DWORD>> size;
  };
  // Writes the list size into byte 2 and grows the vector when needed, keeping the bytes behind
  // zero. It never shrinks, so a small size still leaves the entry's bytes present.
  auto setSize = [](std::vector<BYTE>& acl, std::size_t size) {
    acl.resize(std::max(acl.size(), size));
    acl[2] = static_cast<BYTE>(size);
  };
  // Byte 0 is the revision, 2 the list size, 4 the entry count, 10 the entry size, 16 the SID's
  // revision and 17 its subauthority count. These are the bytes the cases change.
  const LayoutCase cases[] = {
      {"AsSetEntriesInAclMakesIt", [](std::vector<BYTE>&) {}, true, {{28, 0}}},
      {"DirectoryServiceRevision", [](std::vector<BYTE>& acl) { acl[0] = 4; }, true, {{28, 0}}},
      {"RevisionBeforeTheFirstKnown", [](std::vector<BYTE>& acl) { acl[0] = 1; }, false, std::nullopt},
      {"RevisionAfterTheLastKnown", [](std::vector<BYTE>& acl) { acl[0] = 5; }, false, std::nullopt},
      {"FreeSpaceBehindTheEntry", [&](std::vector<BYTE>& acl) { setSize(acl, 32); }, true, {{28, 4}}},
      {"SizeShorterThanTheHeader",
       [&](std::vector<BYTE>& acl) {
         // A size of 6 is below the 8-byte header, and the count is zeroed. The list is invalid,
         // yet the size query still answers 6 in use and 0 free.
         setSize(acl, 6);
         acl[4] = 0;
       },
       false,
       {{6, 0}}},
      {"OddSize", [&](std::vector<BYTE>& acl) { setSize(acl, 29); }, false, {{28, 1}}},
      {"MoreEntriesThanItHolds", [](std::vector<BYTE>& acl) { acl[4] = 2; }, false, std::nullopt},
      {"EntryRunsPastTheList", [](std::vector<BYTE>& acl) { acl[10] = 24; }, false, {{28, 0}}},
      {"EntrySizeNotAMultipleOfFour",
       [&](std::vector<BYTE>& acl) {
         // A 30-byte list whose 22-byte entry fills it: nothing is free, but an entry size that is
         // not a multiple of four is refused.
         setSize(acl, 30);
         acl[10] = 22;
       },
       false,
       {{30, 0}}},
      {"SidOfAnotherRevision", [](std::vector<BYTE>& acl) { acl[16] = 2; }, false, {{28, 0}}},
      {"SidLongerThanItsEntry", [](std::vector<BYTE>& acl) { acl[17] = 2; }, false, {{28, 0}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The base list, built as SetEntriesInAcl makes it: revision 2, size 28, one entry, 8-byte
    // header plus 20-byte entry.
    std::vector<BYTE> acl{2,    0,    28, 0, 1, 0, 0, 0, 0, 0, 20, 0, 0xFF, 0x01,
                          0x1F, 0x00, 1,  1, 0, 0, 0, 0, 0, 5, 11, 0, 0,    0};
    c.change(acl);
    // Room behind the list, so that a list whose header claims more is read without leaving memory.
    acl.resize(acl.size() + 64);
    auto* list = reinterpret_cast<PACL>(acl.data());
    EXPECT_EQ(IsValidAcl(list), c.valid ? TRUE : FALSE);
    ACL_SIZE_INFORMATION size{};
    // The error is cleared so that the ERROR_INVALID_PARAMETER expected below can only come from
    // this query.
    SetLastError(ERROR_SUCCESS);
    BOOL answered = GetAclInformation(list, &size, sizeof size, AclSizeInformation);
    if (c.size) {
      ASSERT_TRUE(answered);
      // The answered count must equal byte 4 as the case left it, 2 in the MoreEntriesThanItHolds
      // case.
      EXPECT_EQ(size.AceCount, acl[4]);
      EXPECT_EQ(std::make_pair(size.AclBytesInUse, size.AclBytesFree), *c.size);
    } else {
      EXPECT_FALSE(answered);
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
  }

  // An empty header-only list of revision 4. The revision query accepts it, but a size query with
  // a buffer one byte short is refused with ERROR_INVALID_PARAMETER.
  std::vector<BYTE> acl{4, 0, 8, 0, 0, 0, 0, 0};
  ACL_REVISION_INFORMATION revision{};
  ASSERT_TRUE(
      GetAclInformation(reinterpret_cast<PACL>(acl.data()), &revision, sizeof revision, AclRevisionInformation));
  EXPECT_EQ(revision.AclRevision, ACL_REVISION_DS);
  ACL_SIZE_INFORMATION size{};
  EXPECT_FALSE(GetAclInformation(reinterpret_cast<PACL>(acl.data()), &size, sizeof size - 1, AclSizeInformation));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SecurityCallsTest, DenialsAndRevocationsNarrowThePermissionBits) {
  WriteBytes(L"C:\\f.ini", "x");
  // Only the owner's bits start set, so each group and others bit below comes from the list
  // changes.
  fs::permissions(Host(L"C:\\f.ini"), fs::perms::owner_read | fs::perms::owner_write);
  Sid users(WinBuiltinUsersSid), everyone(WinWorldSid);
  using fs::perms;

  // Granting Users read and write adds the group read and write bits.
  ASSERT_EQ(Change(L"C:\\f.ini", {Request(users, GRANT_ACCESS, GENERIC_READ | GENERIC_WRITE)}), ERROR_SUCCESS);
  EXPECT_EQ(Permissions(L"C:\\f.ini"), perms::owner_read | perms::owner_write | perms::group_read | perms::group_write);
  // Everyone's read adds others_read. Everyone's write denial also takes group_write away, even
  // though Users' write grant remains.
  ASSERT_EQ(Change(L"C:\\f.ini",
                   {Request(everyone, GRANT_ACCESS, GENERIC_READ), Request(everyone, DENY_ACCESS, GENERIC_WRITE)}),
            ERROR_SUCCESS);
  EXPECT_EQ(Permissions(L"C:\\f.ini"), perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
  // Revoking both trustees removes every entry they had, leaving the owner's bits alone.
  ASSERT_EQ(Change(L"C:\\f.ini", {Request(everyone, REVOKE_ACCESS, 0), Request(users, REVOKE_ACCESS, 0)}),
            ERROR_SUCCESS);
  EXPECT_EQ(Permissions(L"C:\\f.ini"), perms::owner_read | perms::owner_write);

  // The read-only attribute is the owner's and stays out of it.
  ASSERT_TRUE(SetFileAttributesW(L"C:\\f.ini", FILE_ATTRIBUTE_READONLY));
  ASSERT_EQ(Change(L"C:\\f.ini", {Request(everyone, GRANT_ACCESS, GENERIC_WRITE)}), ERROR_SUCCESS);
  // Granting Everyone write leaves the attribute exactly read-only.
  EXPECT_EQ(GetFileAttributesW(L"C:\\f.ini"), FILE_ATTRIBUTE_READONLY);
}

TEST_F(SecurityCallsTest, TheListFollowsTheFileAndLinksLeadToIt) {
  WriteBytes(L"C:\\f.ini", "x");
  Sid everyone(WinWorldSid);
  // Inheritance 3 is kept through the move, as the entry read back from the new name shows.
  ASSERT_EQ(Change(L"C:\\f.ini", {Request(everyone, GRANT_ACCESS, GENERIC_ALL, 3)}), ERROR_SUCCESS);
  ASSERT_TRUE(MoveFileW(L"C:\\f.ini", L"C:\\g.ini"));
  EXPECT_EQ(AccessEntries(L"C:\\g.ini").back(), (AccessEntry{L"S-1-1-0", GRANT_ACCESS, GENERIC_ALL, 3}));

  // As on Windows, a link under the name is followed: its target's list is read and written.
  fs::create_symlink(Host(L"C:\\g.ini"), Host(L"C:\\link.ini"));
  EXPECT_EQ(AccessEntries(L"C:\\link.ini"), AccessEntries(L"C:\\g.ini"));
  Sid users(WinBuiltinUsersSid);
  ASSERT_EQ(Change(L"C:\\link.ini", {Request(users, GRANT_ACCESS, GENERIC_READ)}), ERROR_SUCCESS);
  std::vector<AccessEntry> entries = AccessEntries(L"C:\\g.ini");
  EXPECT_NE(std::find(entries.begin(), entries.end(), AccessEntry{L"S-1-5-32-545", GRANT_ACCESS, GENERIC_READ, 0}),
            entries.end());
  // Writing through the link leaves the link itself in place rather than replacing it with a file.
  EXPECT_TRUE(fs::is_symlink(Host(L"C:\\link.ini")));
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // A path naming no file makes the read fail with ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(GetNamedSecurityInfoW(L"C:\\none.ini", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &descriptor),
            ERROR_FILE_NOT_FOUND);
}

// The process runs as the machine's user or, for a deferred action that does not impersonate, as
// the system account.
TEST_F(SecurityCallsTest, TokenMembershipFollowsTheAccount) {
  // One membership case: which account the process runs as, a well-known SID, and whether the
  // token holds it.
  struct MembershipCase {
    bool systemAccount;
    WELL_KNOWN_SID_TYPE sid;
    BOOL member;
  };
  const MembershipCase cases[] = {
      {false, WinLocalSystemSid, FALSE}, {true, WinLocalSystemSid, TRUE},        {false, WinBuiltinUsersSid, TRUE},
      {true, WinBuiltinUsersSid, FALSE}, {false, WinAuthenticatedUserSid, TRUE}, {true, WinWorldSid, TRUE},
  };
  for (const MembershipCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "system account " << c.systemAccount << ", SID type " << c.sid);
    // Each case starts from a copy of the fixture's setup with only the account changed, and
    // resets the machine with it.
    standin::MachineSetup setup = setup_;
    setup.systemAccount = c.systemAccount;
    ResetMachine(setup);
    Sid sid(c.sid);
    // The sentinel 2 is neither TRUE nor FALSE, so a call that never writes the answer cannot
    // pass.
    BOOL member = 2;
    EXPECT_TRUE(CheckTokenMembership(nullptr, sid.bytes, &member));
    EXPECT_EQ(member, c.member);
  }
  Sid system(WinLocalSystemSid);
  BOOL member = FALSE;
  // Any token handle other than null, here 1, is refused with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(CheckTokenMembership(reinterpret_cast<HANDLE>(1), system.bytes, &member));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
